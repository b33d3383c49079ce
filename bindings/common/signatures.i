// Each function's documentation gives its Python signature in binding names. SWIG 4.1 writes a
// wrapped class that crosses as a shared reference by its native type ("std::shared_ptr< Math::Vec3 >")
// and has no hook for the result's name, so the module's initialisation renames those types, in the
// signature lines and in the "Parameters" sections alike (one table for both, so they cannot
// disagree), and the proxy module renames its constructors' texts by the same table. Part of the
// shared interface (kelvo.i); each module calls kelvo_nameInSignatures from its %init and
// %kelvo_name_constructors after it (a bundle module in its generated class list).

%fragment("kelvo_signatures", "header") %{
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace {

using KelvoNamePairs = std::initializer_list<std::pair<const char*, const char*> >;
using KelvoNames = std::map<std::string, std::string>;  // native spelling, binding name

// One signature line, "f(T a, U b=1) -> R": each whole argument type and the result renamed.
std::string kelvo_renameSignature(const std::string& line, const KelvoNames& names) {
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
std::string kelvo_renameParameter(const std::string& line, const KelvoNames& names) {
  const std::size_t colon = line.find(": ");
  if (colon == std::string::npos) return line;
  auto found = names.find(line.substr(colon + 2));
  return found == names.end() ? line : line.substr(0, colon + 2) + found->second;
}

// A documentation text, line by line: its signature lines and its "Parameters" sections (indented
// where SWIG writes the text into the proxy module).
std::string kelvo_renameText(const std::string& doc, const KelvoNames& names) {
  std::string renamed;
  bool parameters = false;
  for (std::size_t from = 0; from <= doc.size();) {
    std::size_t end = doc.find('\n', from);
    if (end == std::string::npos) end = doc.size();
    const std::string line = doc.substr(from, end - from);
    const std::size_t indent = line.find_first_not_of(' ');
    const bool blank = indent == std::string::npos;
    parameters = (!blank && line.compare(indent, std::string::npos, "Parameters") == 0) || (parameters && !blank);
    renamed += parameters ? kelvo_renameParameter(line, names) : kelvo_renameSignature(line, names);
    if (end < doc.size()) renamed += '\n';
    from = end + 1;
  }
  return renamed;
}

void kelvo_renameSignatures(PyMethodDef* methods, const KelvoNames& names) {
  static std::deque<std::string>* texts = new std::deque<std::string>();  // as long as the module
  for (PyMethodDef* method = methods; method->ml_name; ++method) {
    if (!method->ml_doc) continue;
    std::string renamed = kelvo_renameText(method->ml_doc, names);
    if (renamed == method->ml_doc) continue;
    texts->push_back(std::move(renamed));
    method->ml_doc = texts->back().c_str();
  }
}

// _kelvo_nameInDocumentation(text): the text renamed by the module's names (a capsule of them).
PyObject* kelvo_nameInDocumentation(PyObject* capsule, PyObject* text) {
  const auto* names = static_cast<const KelvoNames*>(PyCapsule_GetPointer(capsule, "kelvo_names"));
  const char* doc = names ? PyUnicode_AsUTF8(text) : nullptr;
  if (!doc) return nullptr;
  const std::string renamed = kelvo_renameText(doc, *names);
  return PyUnicode_FromStringAndSize(renamed.data(), static_cast<Py_ssize_t>(renamed.size()));
}

// Names `classes` (qualified C++ name, binding name) wherever they cross as shared references or
// as entries of their lists, and `aliases` (a native spelling, its binding name) as they stand, in
// the module's functions; and gives the module (its dictionary `moduleDict`) _kelvo_nameInDocumentation
// with the same names, for the texts SWIG writes into the proxy module (kelvo_name_constructors).
void kelvo_nameInSignatures(PyObject* moduleDict, PyMethodDef* methods, PyMethodDef* proxyMethods,
                            KelvoNamePairs classes, KelvoNamePairs aliases = {}) {
  auto* names = new KelvoNames();
  for (const auto& named : classes) {
    const std::string shared = std::string("std::shared_ptr< ") + named.first + " >";
    for (const std::string& spelling : {shared, "std::vector< " + shared + " >::value_type"}) {
      (*names)[spelling] = (*names)[spelling + " const &"] = named.second;
    }
  }
  for (const auto& alias : aliases) (*names)[alias.first] = alias.second;
  kelvo_renameSignatures(methods, *names);
  kelvo_renameSignatures(proxyMethods, *names);

  static PyMethodDef rename = {"_kelvo_nameInDocumentation", kelvo_nameInDocumentation, METH_O,
                               "_kelvo_nameInDocumentation(str text) -> str"};
  PyObject* capsule = PyCapsule_New(names, "kelvo_names", [](PyObject* owner) {
    delete static_cast<KelvoNames*>(PyCapsule_GetPointer(owner, "kelvo_names"));
  });
  if (!capsule) {
    delete names;
    return;  // the error stays set: the module's import fails with it
  }
  PyObject* function = PyCFunction_New(&rename, capsule);
  Py_DECREF(capsule);
  if (function) {
    PyDict_SetItemString(moduleDict, rename.ml_name, function);
    Py_DECREF(function);
  }
}

}  // namespace
%}
%fragment("kelvo_signatures");

// SWIG writes each constructor's documentation into the proxy module as well: named there as in the
// module's functions. After the module's classes (in its %init's file).
%define %kelvo_name_constructors
%pythoncode %{
def _kelvo_nameConstructors(module):
    for value in list(globals().values()):
        if isinstance(value, type) and value.__module__ == __name__ and "__init__" in vars(value) and value.__init__.__doc__:
            value.__init__.__doc__ = module._kelvo_nameInDocumentation(value.__init__.__doc__)
_kelvo_nameConstructors(globals()["_" + __name__.rpartition(".")[2]])
del _kelvo_nameConstructors
%}
%enddef
