// What every bundle module shares, after kelvo.i: the core's types, known to the module's table
// with their casts but wrapped by the core module alone, and what bundle modules leave out.

%import "core.i"

%{
#include "kelvo.runtime/Object.h"
%}

// Python reaches initialisation through triggerOnInit; each class's type list through the core.
%ignore onInit;
%ignore staticTypeList;

// getDynamic and callDynamic hand out an Any even before the core module is imported, and the
// accessors of lists of numbers, flags and strings hand out lists that no module gives a class.
%kelvo_deleter(Kelvo::Core::Any)
%kelvo_deleter(std::vector<double>)
%kelvo_deleter(std::vector<std::int64_t>)
%kelvo_deleter(std::vector<bool>)
%kelvo_deleter(std::vector<std::string>)
