// What every bundle module shares, after kelvo.i: the core's types, known to the module's table
// with their casts but wrapped by the core module alone, and what bundle modules leave out.

%import "core.i"

%{
#include "kelvo.runtime/Object.h"
%}

// Python reaches initialisation through triggerOnInit; each class's type list through the core.
%ignore onInit;
%ignore staticTypeList;

// getDynamic and callDynamic hand out an Any even before the core module is imported.
%kelvo_deleter(Kelvo::Core::Any)
