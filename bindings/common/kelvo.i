// The shared interface of every Kelvo Python module: %include it first in each module's .i,
// before anything else. It brings in std_string.i, std_shared_ptr.i and std_vector.i itself,
// after what must precede them.

%begin %{
// A list returned by value becomes a sequence object holding a copy, not a tuple.
#define SWIG_PYTHON_EXTRA_NATIVE_CONTAINERS
%}

// Each flat function documents its Python signature in binding names, with its parameters.
%feature("autodoc", "3");

%include "registry.i"
%include "errors.i"
%include "iterators.i"
%include "vectors.i"

%include <std_string.i>
%include <std_shared_ptr.i>
%include <std_vector.i>
%include <stdint.i>

%include "sequences.i"
%include "opaque.i"
%include "lists.i"
%include "signatures.i"

%kelvo_deleter(swig::SwigPyIterator)

// A Python str gives a string argument taken for moving (Token's lexeme, Token_Identifier).
%typemap(in, fragment=SWIG_AsPtr_frag(std::string)) std::string&& (std::string text) {
  std::string* converted = 0;
  int res = SWIG_AsPtr_std_string($input, &converted);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!converted) {
    %argument_nullref("$type", $symname, $argnum);
  }
  text = *converted;
  if (SWIG_IsNewObj(res)) delete converted;
  $1 = &text;
}
%typemap(typecheck, fragment=SWIG_AsPtr_frag(std::string), precedence=SWIG_TYPECHECK_STRING) std::string&& {
  $1 = SWIG_IsOK(SWIG_AsPtr_std_string($input, (std::string**)0));
}
