// Reads a platform header of ours into what the header check compares: macros, structures,
// type names, handles and functions, in the order the header declares them. Written for our
// headers' own plain style; anything else it meets is an error naming the file and line.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace header_check {

struct Token {
  std::string text;
  int line = 0;
};

struct Macro {
  std::string name;
  bool functionLike = false;
  std::vector<std::string> params;
  std::vector<std::string> replacement;  // tokens
};

struct Structure {
  std::string name;                   // the type name the comparison uses
  std::vector<std::string> pointers;  // names declared as pointers to it
  std::vector<std::string> fields;
  std::string text;  // the whole declaration
};

struct TypeName {
  std::string name;
  std::string typeId;  // the declaration without `typedef` and the name
  std::string text;    // the whole declaration
  bool functionPointer = false;
};

struct Function {
  std::string name;
  std::string result;
  std::string convention;  // WINAPI, CALLBACK or empty
  std::string params;
};

// One declaration of a header, in order.
struct Declaration {
  enum Kind { macro, pragma, structure, typeName, handle, function } kind = macro;
  Macro macroValue;
  Structure structureValue;
  TypeName typeNameValue;
  Function functionValue;
  std::string text;  // kind pragma: the whole line; kind handle: the handle's name
};

struct Header {
  std::vector<Declaration> declarations;
  std::vector<std::string> includes;  // header names it includes
};

// Throws std::runtime_error with "file:line: what" for what it cannot read.
Header parseHeader(const std::filesystem::path& file);

// The tokens of a line or text: identifiers, numbers, string and character literals and
// punctuation (##, ::, ... as one token).
std::vector<Token> tokenize(const std::string& text, int firstLine = 1);

std::string join(const std::vector<std::string>& tokens);

}  // namespace header_check
