// A check of a constant condition at compile time, for compilers that predate static_assert:
// a false condition declares an array of negative size, which every compiler rejects with
// the line and the name. Use it at namespace scope, each with a name of its own.
#pragma once

#define UTP_COMPILE_TIME_CHECK(condition, name) typedef char utp_check_##name[(condition) ? 1 : -1]
