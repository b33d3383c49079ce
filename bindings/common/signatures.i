// Each function's documentation gives its Python signature in binding names. SWIG 4.1 writes a
// wrapped class that crosses as a shared reference by its native type ("std::shared_ptr< Math::Vec3 >")
// and has no hook for the result's name, so the module's initialisation renames those types, in the
// signature lines and in the "Parameters" sections alike (one table for both, so they cannot
// disagree). Part of the shared interface (kelvo.i); each module calls kelvo_nameInSignatures from
// its %init (a bundle module in its generated class list).

%fragment("kelvo_signatures", "header") %{
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace {

using KelvoNamePairs = std::initializer_list<std::pair<const char*, const char*> >;

// One signature line, "f(T a, U b=1) -> R": each whole argument type and the result renamed.
std::string kelvo_renameSignature(const std::string& line, const std::map<std::string, std::string>& names) {
  auto renamed = [&](const std::string& type) {
    auto found = names.find(type);
    return found == names.end() ? type : found->second;
  };
  const std::size_t open = line.find('('), arrow = line.rfind(") -> ");
  const std::size_t close = arrow != std::string::npos ? arrow : line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return line;
  std::string result = line.substr(0, open + 1);
  const std::string arguments = line.substr(open + 1, close - open - 1);
  int depth = 0;  // of template brackets, whose commas separate no arguments
  for (std::size_t at = 0, from = 0; at <= arguments.size(); ++at) {
    if (at < arguments.size()) {
      depth += arguments[at] == '<' ? 1 : arguments[at] == '>' ? -1 : 0;
      if (arguments[at] != ',' || depth != 0) continue;
    }
    std::string argument = arguments.substr(from, at - from);
    argument.erase(0, argument.find_first_not_of(' '));
    const std::size_t name = argument.rfind(' ', argument.find('='));  // "TYPE NAME" or "TYPE NAME=VALUE"
    if (name != std::string::npos) argument = renamed(argument.substr(0, name)) + argument.substr(name);
    result += (from == 0 ? "" : ", ") + argument;
    from = at + 1;
  }
  result += ")";
  result += arrow != std::string::npos ? " -> " + renamed(line.substr(arrow + 5)) : line.substr(close + 1);
  return result;
}

// One line of a "Parameters" section, "a: T": its type renamed.
std::string kelvo_renameParameter(const std::string& line, const std::map<std::string, std::string>& names) {
  const std::size_t colon = line.find(": ");
  if (colon == std::string::npos) return line;
  auto found = names.find(line.substr(colon + 2));
  return found == names.end() ? line : line.substr(0, colon + 2) + found->second;
}

void kelvo_renameSignatures(PyMethodDef* methods, const std::map<std::string, std::string>& names) {
  static std::deque<std::string>* texts = new std::deque<std::string>();  // as long as the module
  for (PyMethodDef* method = methods; method->ml_name; ++method) {
    if (!method->ml_doc) continue;
    const std::string doc = method->ml_doc;
    std::string renamed;
    bool parameters = false;
    for (std::size_t from = 0; from <= doc.size();) {
      std::size_t end = doc.find('\n', from);
      if (end == std::string::npos) end = doc.size();
      const std::string line = doc.substr(from, end - from);
      parameters = line == "Parameters" || (parameters && !line.empty());
      renamed += parameters ? kelvo_renameParameter(line, names) : kelvo_renameSignature(line, names);
      if (end < doc.size()) renamed += '\n';
      from = end + 1;
    }
    if (renamed == doc) continue;
    texts->push_back(renamed);
    method->ml_doc = texts->back().c_str();
  }
}

// Names `classes` (qualified C++ name, binding name) wherever they cross as shared references or
// as entries of their lists, and `aliases` (a native spelling, its binding name) as they stand.
void kelvo_nameInSignatures(PyMethodDef* methods, PyMethodDef* proxyMethods, KelvoNamePairs classes,
                            KelvoNamePairs aliases = {}) {
  std::map<std::string, std::string> names;
  for (const auto& named : classes) {
    const std::string shared = std::string("std::shared_ptr< ") + named.first + " >";
    for (const std::string& spelling : {shared, "std::vector< " + shared + " >::value_type"}) {
      names[spelling] = names[spelling + " const &"] = named.second;
    }
  }
  for (const auto& alias : aliases) names[alias.first] = alias.second;
  kelvo_renameSignatures(methods, names);
  kelvo_renameSignatures(proxyMethods, names);
}

}  // namespace
%}
%fragment("kelvo_signatures");
