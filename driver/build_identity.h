// The device identity this copy of the driver is built for (compile definitions
// TAVRIN_VENDOR_ID, TAVRIN_PRODUCT_ID, TAVRIN_ARM_BUILD) and the names derived from it.
#pragma once

#if !defined(TAVRIN_VENDOR_ID) || !defined(TAVRIN_PRODUCT_ID) || !defined(TAVRIN_ARM_BUILD)
#error "TAVRIN_VENDOR_ID, TAVRIN_PRODUCT_ID and TAVRIN_ARM_BUILD must be defined"
#endif

#define TAVRIN_STRINGIZE_(x) #x
#define TAVRIN_STRINGIZE(x) TAVRIN_STRINGIZE_(x)

#define TAVRIN_CLIENT_NAME TEXT("UTPSTRM")

// "\Drivers\USB\LoadClients\<vendor>_<product>\Default\Default\UTPSTRM", IDs in decimal.
#define TAVRIN_CLIENT_KEY               \
  TEXT("\\Drivers\\USB\\LoadClients\\") \
  TAVRIN_STRINGIZE(TAVRIN_VENDOR_ID)    \
  "_" TAVRIN_STRINGIZE(TAVRIN_PRODUCT_ID) "\\Default\\Default\\UTPSTRM"
