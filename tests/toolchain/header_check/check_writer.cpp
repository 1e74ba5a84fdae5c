#include "check_writer.h"

#include <algorithm>
#include <sstream>

namespace header_check {
namespace {

// What the comparisons are made of, emitted at the top of the unit. Each comparison names
// what it compares in its template arguments, which the compiler prints on a failure.
const char* kHelpers = R"helpers(#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace ce_check {
template <std::size_t N>
struct Name {
  char text[N];
  constexpr Name(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

// Pointer constants are no constant expressions: the optimizer folds their comparison, and a
// call left behind is a compile error.
[[gnu::error("a pointer constant differs from the real headers")]] void pointerConstantDiffers();
[[gnu::error("a pointer constant listed as a CE difference agrees with the real headers")]] void
pointerConstantAgrees();

template <Name name, bool same, class Real, class Ours>
[[gnu::always_inline]] inline void value(Real, Ours) {
  using R = decltype(Real{}());
  using O = decltype(Ours{}());
  if constexpr (std::is_pointer_v<R> || std::is_pointer_v<O>) {
    if constexpr (!std::is_same_v<R, O>) {
      static_assert(!same, "a constant has another type than the real headers give it");
    } else {
      bool equal = reinterpret_cast<std::uintptr_t>(Real{}()) ==
                   reinterpret_cast<std::uintptr_t>(Ours{}());
      if (same && !equal) pointerConstantDiffers();
      if (!same && equal) pointerConstantAgrees();
    }
  } else {
    static_assert(std::is_integral_v<R> && std::is_integral_v<O>, "a constant that is no number");
    static_assert(std::cmp_equal(+Real{}(), +Ours{}()) == same,
                  "a constant differs from the real headers (or agrees though listed)");
  }
}

template <Name name, bool same, class Real, class Ours>
void type() {
  static_assert(std::is_same_v<Real, Ours> == same,
                "a type differs from the real headers (or agrees though listed)");
}

template <Name name, bool same, class Ours, class Probe>
void declared(Probe probe) {
  static_assert(probe(static_cast<Ours*>(nullptr)) == same,
                "no function of the real headers has our signature (or one has it though listed)");
}

template <Name name, bool same, class Real, class Ours>
void scalar() {
  constexpr bool equal = sizeof(Real) == sizeof(Ours) &&
                         std::is_signed_v<Real> == std::is_signed_v<Ours> &&
                         std::is_integral_v<Real> == std::is_integral_v<Ours>;
  static_assert(equal == same, "a number type differs from the real headers (or agrees though listed)");
}

template <Name name, bool same, std::size_t realSize, std::size_t oursSize, std::size_t realAlign,
          std::size_t oursAlign>
void layout() {
  static_assert((realSize == oursSize && realAlign == oursAlign) == same,
                "a structure's size differs from the real headers (or agrees though listed)");
}

template <Name name, std::size_t realOffset, std::size_t oursOffset, std::size_t realSize,
          std::size_t oursSize>
void field() {
  static_assert(realOffset == oursOffset && realSize == oursSize,
                "a field's place or size differs from the real headers");
}
}  // namespace ce_check

#define CE_VALUE(name, same, real, ours) \
  ce_check::value<name, same>([] { return (real); }, [] { return (ours); })
)helpers";

// compareTypeName calls a type a number when its words all come from this set or kStandardTypes;
// void is refused there. A `*` is in neither set, so a pointer is compared by identity instead.
const std::set<std::string> kTypeKeywords = {"unsigned", "signed",  "int",    "char",    "short",
                                             "long",     "float",   "double", "bool",    "void",
                                             "char16_t", "wchar_t", "const",  "volatile"};
const std::set<std::string> kStandardTypes = {
    "uint8_t", "uint16_t", "uint32_t",  "uint64_t", "int8_t",    "int16_t", "int32_t",
    "int64_t", "intptr_t", "uintptr_t", "size_t",   "ptrdiff_t", "va_list"};
// Words that need no declaration from the real headers. One of them in a macro's replacement also
// makes compareMacro pass the macro over, whereas `((DWORD)1)` stays a value, as DWORD is not
// among them.
const std::set<std::string> kKeywords = {"const",    "nullptr", "struct", "typedef", "volatile",
                                         "unsigned", "signed",  "int",    "char",    "short",
                                         "long",     "void",    "float",  "double",  "bool"};
// No byte occurs twice in these four, so picking another byte or swapping two arguments shows in a
// macro's result. A fifth parameter starts again at the first.
const char* kSampleArguments[] = {"0x12345678", "0x0F1E2D3C", "0x7A6B5C4D", "0x01020304"};

bool isIdentifier(const std::string& t) {
  return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_');
}

class Writer {
 public:
  Writer(const std::vector<Header>& ours, const Header& ceOnly, const std::vector<Header>& shared,
         const RealHeaders& real, const std::map<std::string, std::string>& differences)
      : ours_(ours), real_(real), differences_(differences) {
    for (const Header& h : ours) index(h, oursNames_);
    index(ceOnly, ceOnlyNames_);
    for (const Header& h : shared) index(h, sharedNames_);
  }

  CheckUnit write(const std::string& ceOnlyPath) {
    std::ostringstream out;
    out << "// Written by the header check: our platform headers against the real ones.\n"
        << "#ifdef CE_VIEW_CE_ONLY\n#include \"" << ceOnlyPath << "\"\n#endif\n"
        << "#include <windows.h>\n#include <usbspec.h>\n#include <afxres.h>\n"
        << "#include <tchar.h>\n#include <cstdarg>\n"
        << kHelpers << "\n";
    // Macros come before types, since a structure's text may use ours_ names and handles are
    // written as ours_DECLARE_HANDLE. The comparisons must then run before the views are put out
    // below, because they fill them.
    writeOurMacros(out);
    writeOurTypes(out);
    for (const Header& h : ours_)
      for (const Declaration& d : h.declarations) compare(d);
    // Runs after the comparisons, as views() marks a listed name seen when it meets it in our
    // headers and the real ones have it. An entry gone stale thus becomes a problem.
    for (const auto& [name, reason] : differences_) {
      if (!listedSeen_.contains(name))
        unit_.problems.push_back(name +
                                 " is listed as a CE difference, but our headers do "
                                 "not declare it where the real ones do");
    }
    // Both functions are in the text, one of them left with an empty body: without CE_VIEW_CE_ONLY
    // the checks against the real headers alone are compiled, with it those against ce_only.h.
    out << "void ce_real_view_checks() {\n#ifndef CE_VIEW_CE_ONLY\n"
        << realView_.str() << "#endif\n}\n"
        << "void ce_ce_only_view_checks() {\n#ifdef CE_VIEW_CE_ONLY\n"
        << ceOnlyView_.str() << "#endif\n}\n";
    unit_.text = out.str();
    return unit_;
  }

 private:
  struct Names {
    // These point into the headers' declarations; a later definition of a name replaces an earlier
    // one.
    std::map<std::string, const Macro*> macros;
    std::set<std::string> functions, types, all;
  };

  static void index(const Header& h, Names& names) {
    for (const Declaration& d : h.declarations) {
      switch (d.kind) {
        case Declaration::macro:
          names.macros[d.macroValue.name] = &d.macroValue;
          names.all.insert(d.macroValue.name);
          break;
        case Declaration::structure:
          names.types.insert(d.structureValue.name);
          for (const std::string& p : d.structureValue.pointers) names.types.insert(p);
          break;
        case Declaration::typeName:
          names.types.insert(d.typeNameValue.name);
          break;
        case Declaration::handle:
          names.types.insert(d.text);
          break;
        case Declaration::function:
          names.functions.insert(d.functionValue.name);
          break;
        case Declaration::pragma:
          break;
      }
    }
    names.all.insert(names.functions.begin(), names.functions.end());
    names.all.insert(names.types.begin(), names.types.end());
  }

  // A type name of ours that the real headers define as a macro (VOID): our declaration of it
  // goes by another name, and it is not compared.
  bool macroInReal(const std::string& name) const {
    return oursNames_.types.contains(name) && real_.macros.contains(name);
  }

  bool realHas(const std::string& name) const {
    return real_.macros.contains(name) || real_.identifiers.contains(name);
  }

  // Our macros as ours_NAME, every use of another of ours renamed too.
  std::string renamed(const std::vector<std::string>& tokens,
                      const std::vector<std::string>& params = {}) const {
    std::vector<std::string> out;
    for (const std::string& t : tokens) {
      // A macro's own parameter hides a macro of the same name, so it keeps its spelling.
      // Otherwise, with MAX_PATH a macro of ours, `(MAX_PATH + 1)` becomes `(ours_MAX_PATH + 1)`.
      // A name that no branch matches, such as a function's, is left to mean the real headers'
      // one.
      bool param = std::find(params.begin(), params.end(), t) != params.end();
      if (!param && oursNames_.macros.contains(t)) {
        out.push_back("ours_" + t);
      } else if (!param && macroInReal(t)) {
        out.push_back("ours_type_" + t);
      } else {
        out.push_back(t);
      }
    }
    return join(out);
  }

  void writeOurMacros(std::ostringstream& out) const {
    for (const auto& [name, m] : oursNames_.macros) {
      out << "#define ours_" << name;
      if (m->functionLike) {
        out << "(";
        for (size_t i = 0; i < m->params.size(); ++i) out << (i ? ", " : "") << m->params[i];
        out << ")";
      }
      out << " " << renamed(m->replacement, m->params) << "\n";
    }
  }

  void writeOurTypes(std::ostringstream& out) const {
    out << "namespace ours {\n";
    for (const Header& h : ours_) {
      for (const Declaration& d : h.declarations) {
        if (d.kind == Declaration::pragma) out << d.text << "\n";
        if (d.kind == Declaration::structure)
          out << renamed(tokenizeWords(d.structureValue.text)) << "\n";
        if (d.kind == Declaration::typeName)
          out << renamed(tokenizeWords(d.typeNameValue.text)) << "\n";
        if (d.kind == Declaration::handle) out << "ours_DECLARE_HANDLE(" << d.text << ");\n";
      }
    }
    out << "}  // namespace ours\n\n";
  }

  // The tokens of a declaration without its parameters' names: a name follows a type, and
  // ends its parameter.
  static std::vector<std::string> withoutParameterNames(const std::string& text) {
    std::vector<std::string> tokens = tokenizeWords(text), kept;
    for (size_t i = 0; i < tokens.size(); ++i) {
      // In `HWND hwnd, int id`, hwnd stands before a comma with HWND ahead of it, and id is last
      // with int ahead of it: both go, leaving `HWND , int`. A type that comes right after `(` or
      // `,` stays.
      bool ends = i + 1 == tokens.size() || tokens[i + 1] == "," || tokens[i + 1] == ")";
      bool followsType = i > 0 && tokens[i - 1] != "(" && tokens[i - 1] != ",";
      if (!(isIdentifier(tokens[i]) && ends && followsType)) kept.push_back(tokens[i]);
    }
    return kept;
  }

  static std::vector<std::string> tokenizeWords(const std::string& text) {
    std::vector<std::string> words;
    for (const Token& t : tokenize(text)) words.push_back(t.text);
    return words;
  }

  // The identifiers an expression of ours needs from the real headers, our macros expanded.
  void neededNames(const std::vector<std::string>& tokens, const std::vector<std::string>& params,
                   std::set<std::string>& needed, std::set<std::string>& seen) const {
    for (const std::string& t : tokens) {
      if (!isIdentifier(t) || kKeywords.contains(t) || kStandardTypes.contains(t) || t == "sizeof")
        continue;
      if (std::find(params.begin(), params.end(), t) != params.end()) continue;
      auto macro = oursNames_.macros.find(t);
      // A macro of ours is replaced by what its replacement needs: if A is `(B | FLAG)` and B is
      // `0x10`, A needs FLAG alone. `seen` lets a macro be expanded once, which ends the recursion
      // when macros name each other.
      if (macro != oursNames_.macros.end()) {
        if (seen.insert(t).second)
          neededNames(macro->second->replacement, macro->second->params, needed, seen);
        continue;
      }
      needed.insert(t);
    }
  }

  // Whether every name the tokens need is there in the view.
  bool available(const std::vector<std::string>& tokens, bool ceOnlyView,
                 const std::vector<std::string>& params = {}) const {
    const std::vector<std::string>& names = tokens;
    std::set<std::string> needed, seen;
    neededNames(names, params, needed, seen);
    return std::all_of(needed.begin(), needed.end(), [&](const std::string& n) {
      return realHas(n) || (ceOnlyView && ceOnlyNames_.all.contains(n));
    });
  }

  // Where a name of ours is compared. Adds the problem of an unlisted name that ce_only.h
  // declares though the real headers have it.
  struct Views {
    bool real = false;     // compared with the real headers alone
    bool realSame = true;  // and must agree there (else it is a listed difference)
    bool ceOnly = false;   // compared with ce_only.h
  };
  Views views(const std::string& name) {
    Views v;
    if (sharedNames_.all.contains(name) && !realHas(name)) {
      ++unit_.counts.shared;
      return v;
    }
    if (macroInReal(name)) {
      unit_.notCompared.push_back(name + " (a macro in the real headers)");
      ++unit_.counts.notCompared;
      return v;
    }
    bool listed = differences_.contains(name);
    if (listed && realHas(name)) listedSeen_.insert(name);
    if (ceOnlyNames_.all.contains(name)) {
      v.ceOnly = true;
      if (realHas(name)) {
        if (!listed)
          unit_.problems.push_back("ce_only.h declares " + name +
                                   ", which the real headers have too: list it as a CE "
                                   "difference, with its reason");
        v.real = true;
        v.realSame = false;
      }
    } else if (realHas(name)) {
      v.real = true;
      v.realSame = !listed;
    } else {
      unit_.notCompared.push_back(name);
      ++unit_.counts.notCompared;
    }
    return v;
  }

  std::ostringstream& view(bool ceOnlyView) { return ceOnlyView ? ceOnlyView_ : realView_; }

  // A name compared in both views raises differences and ceOnly, but not the counter of its kind,
  // which stands for agreement with the real headers.
  void counted(const Views& v, int& count) {
    if (v.real && v.realSame) ++count;
    if (v.real && !v.realSame) ++unit_.counts.differences;
    if (v.ceOnly) ++unit_.counts.ceOnly;
  }

  void compare(const Declaration& d) {
    switch (d.kind) {
      case Declaration::macro:
        return compareMacro(d.macroValue);
      case Declaration::structure:
        return compareStructure(d.structureValue);
      case Declaration::typeName:
        return compareTypeName(d.typeNameValue);
      case Declaration::handle:
        // DECLARE_HANDLE(HFOO) makes HFOO a pointer to struct HFOO__, so that is the type expected
        // of the real name.
        return compareType(d.text, "struct " + d.text + "__ *", false);
      case Declaration::function:
        return compareFunction(d.functionValue);
      case Declaration::pragma:
        return;
    }
  }

  // Each view in which the name is compared gets `emit(stream, same)`.
  template <class Emit>
  void inViews(const std::string& name, const std::vector<std::string>& needs, int& count,
               Emit emit, const std::vector<std::string>& params = {}) {
    Views v = views(name);
    // A missing name is reported instead of emitting a check that could not compile; the ce_only.h
    // check is then dropped too, and nothing is counted. Below, `same` is true for ce_only.h,
    // since a listed difference excuses a mismatch with the real headers alone.
    if (v.real && !available(needs, false, params)) {
      unit_.problems.push_back(name + ": our declaration uses names the real headers lack");
      return;
    }
    if (v.real) emit(view(false), v.realSame);
    if (v.ceOnly) emit(view(true), true);
    counted(v, count);
  }

  // Sorts out what can be compared as a value. Empty macros, most that paste or stringize, those
  // with a keyword and those that call functions return without a check or a note. The pasting
  // form let through is `u##x` with one parameter, which can be tried on a string literal.
  void compareMacro(const Macro& m) {
    const std::vector<std::string>& r = m.replacement;
    if (r.empty()) return;
    bool pasting = std::find(r.begin(), r.end(), "##") != r.end() ||
                   std::find(r.begin(), r.end(), "#") != r.end();
    if (pasting) {
      if (m.functionLike && m.params.size() == 1 && r.size() == 3 && r[0] == "u")
        compareLiteralMacro(m.name);
      return;
    }
    if (std::any_of(r.begin(), r.end(), [](const std::string& t) { return kKeywords.contains(t); }))
      return;  // a keyword or a declaration, not a value
    // A macro naming one of our functions: the same function on both sides.
    if (r.size() == 1 && oursNames_.functions.contains(r[0]) && !m.functionLike) {
      // Without this test inViews would report the missing name as a problem; for a macro it is
      // merely noted. A macro that ce_only.h declares goes on, as it may be compared in that view.
      if (!available(r, false) && !ceOnlyNames_.all.contains(m.name)) return skip(m.name);
      // Our functions are not written into the unit, so ours_NAME also ends at a function of the
      // real headers. The two addresses are equal when both macros pick the same function.
      inViews(m.name, r, unit_.counts.constants, [&](std::ostringstream& o, bool same) {
        o << "  CE_VALUE(\"" << m.name << "\", " << same << ", &(" << m.name << "), &(ours_"
          << m.name << "));\n";
      });
      return;
    }
    // Calls of other functions are no values.
    for (const std::string& t : r)
      if (oursNames_.functions.contains(t)) return;
    // A function-like macro, or another name for one, is tried on sample arguments.
    size_t arity = m.params.size();
    bool call = m.functionLike;
    // An alias has no parameters of its own: for `#define A B` with B(x, y), the arity comes from
    // B and A is called with two arguments. One step of aliasing is followed.
    if (!call && r.size() == 1) {
      auto target = oursNames_.macros.find(r[0]);
      if (target != oursNames_.macros.end() && target->second->functionLike) {
        call = true;
        arity = target->second->params.size();
      }
    }
    std::string args;
    if (call) {
      args = "(";
      for (size_t i = 0; i < arity; ++i)
        args += std::string(i ? ", " : "") + kSampleArguments[i % 4];
      args += ")";
    }
    if (!available(r, false, m.params) && !ceOnlyNames_.all.contains(m.name)) return skip(m.name);
    inViews(
        m.name, r, unit_.counts.constants,
        [&](std::ostringstream& o, bool same) {
          // For a two-parameter MAKELONG this writes `CE_VALUE("MAKELONG", 1, MAKELONG(0x12345678,
          // 0x0F1E2D3C), ours_MAKELONG(0x12345678, 0x0F1E2D3C));`. The inner parentheses keep the
          // commas from splitting CE_VALUE's arguments, and `same` prints as 1 or 0.
          o << "  CE_VALUE(\"" << m.name << "\", " << same << ", " << m.name << args << ", ours_"
            << m.name << args << ");\n";
        },
        m.params);
  }

  void skip(const std::string& name) {
    unit_.notCompared.push_back(name + " (uses names the real headers lack)");
    ++unit_.counts.notCompared;
  }

  // TEXT("..."): a string of each side's own WCHAR.
  void compareLiteralMacro(const std::string& name) {
    // The literal "ab" is two characters and a terminator, hence the bound 3, and decltype of a
    // literal is a reference to a const array. `same` applies to the real macro; ours must give
    // ours::WCHAR either way.
    inViews(name, {}, unit_.counts.constants, [&](std::ostringstream& o, bool same) {
      o << "  static_assert(std::is_same_v<decltype(" << name << "(\"ab\")), const ::WCHAR (&)[3]> "
        << "== " << same << " && std::is_same_v<decltype(ours_" << name
        << "(\"ab\")), const ours::WCHAR (&)[3]>, \"" << name
        << " gives a string of another character type than WCHAR\");\n";
    });
  }

  void compareStructure(const Structure& s) {
    inViews(s.name, {}, unit_.counts.structures, [&](std::ostringstream& o, bool same) {
      o << "  ce_check::layout<\"" << s.name << "\", " << same << ", sizeof(::" << s.name
        << "), sizeof(ours::" << s.name << "), alignof(::" << s.name
        << "), alignof(ours::" << s.name << ")>();\n";
      // A structure listed as different has no field places to agree on, so its size and alignment
      // alone are checked. `same` is true in at most one view, so the fields are counted once.
      if (!same) return;
      for (const std::string& f : s.fields) {
        o << "  ce_check::field<\"" << s.name << "." << f << "\", offsetof(::" << s.name << ", "
          << f << "), offsetof(ours::" << s.name << ", " << f << "), sizeof(::" << s.name
          << "::" << f << "), sizeof(ours::" << s.name << "::" << f << ")>();\n";
        ++unit_.counts.fields;
      }
    });
    // ours::RECT and ::RECT are distinct types, so the pointer is spelled with the real structure:
    // LPRECT has to be `::RECT *`.
    for (const std::string& p : s.pointers) compareType(p, "::" + s.name + " *", false);
  }

  // Our spelling of a type in the real headers' names: our WCHAR is char16_t, theirs
  // wchar_t, so a char16_t of ours is a WCHAR there.
  static std::string inRealNames(const std::string& text) {
    std::vector<std::string> words = tokenizeWords(text);
    for (std::string& w : words)
      if (w == "char16_t") w = "WCHAR";
    return join(words);
  }

  void compareType(const std::string& name, const std::string& typeId, bool callback) {
    inViews(name, withoutParameterNames(typeId),
            callback ? unit_.counts.callbacks : unit_.counts.types,
            [&](std::ostringstream& o, bool same) {
              o << "  ce_check::type<\"" << name << "\", " << same << ", ::" << name << ", "
                << inRealNames(typeId) << ">();\n";
            });
  }

  void compareTypeName(const TypeName& t) {
    std::vector<std::string> words = tokenizeWords(t.typeId);
    // A number is compared by size, signedness and being integral, not by identity: uint32_t on
    // our side and unsigned long on theirs are both four unsigned bytes on Windows, even where the
    // compiler holds them to be different types.
    bool number = std::all_of(words.begin(), words.end(), [](const std::string& w) {
      return (kTypeKeywords.contains(w) && w != "void") || kStandardTypes.contains(w);
    });
    if (number) {
      inViews(t.name, {}, unit_.counts.types, [&](std::ostringstream& o, bool same) {
        o << "  ce_check::scalar<\"" << t.name << "\", " << same << ", ::" << t.name
          << ", ours::" << t.name << ">();\n";
      });
      return;
    }
    compareType(t.name, t.typeId, t.functionPointer);
  }

  // By the overload whose type is ours, as the real headers may declare several.
  void compareFunction(const Function& f) {
    std::string type =
        inRealNames(f.result) + " (" + f.convention + " *)(" + inRealNames(f.params) + ")";
    inViews(f.name, withoutParameterNames(f.result + " " + f.params), unit_.counts.functions,
            [&](std::ostringstream& o, bool same) {
              // A static_cast to a function pointer type picks the overload with that signature.
              // The lambda is a template so that a failed cast makes the requires expression false
              // rather than stopping the compilation; a listed difference relies on that.
              o << "  ce_check::declared<\"" << f.name << "\", " << same << ", " << type
                << ">([]<class T>(T*) { return requires { static_cast<T>(&::" << f.name
                << "); }; });\n";
            });
  }

  const std::vector<Header>& ours_;
  const RealHeaders& real_;
  const std::map<std::string, std::string>& differences_;
  Names oursNames_, ceOnlyNames_, sharedNames_;
  std::set<std::string> listedSeen_;
  std::ostringstream realView_, ceOnlyView_;
  CheckUnit unit_;
};

}  // namespace

CheckUnit writeCheckUnit(const std::vector<Header>& ours, const Header& ceOnly,
                         const std::vector<Header>& shared, const RealHeaders& real,
                         const std::map<std::string, std::string>& differences,
                         const std::string& ceOnlyPath) {
  return Writer(ours, ceOnly, shared, real, differences).write(ceOnlyPath);
}

}  // namespace header_check
