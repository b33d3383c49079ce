// The core's values, base object and evaluator context as SWIG sees them. The core module
// (_Lumeq) %includes this file and wraps them; every bundle module %imports it (see bundle.i),
// so that its table knows these types and their casts without wrapping them.

%{
#include "kelvo.eval/EvaluatorContext.h"
#include "kelvo.runtime/Object.h"
%}

%kelvo_shared_class(Kelvo::Core::Object)

// ---- Any ----
// SWIG cannot parse the constraints of Any's constructor templates, so it sees this declaration of
// the operations Python reaches; the compiler checks each against kelvo.runtime/Any.h. Python
// builds strings and lists through fromString and fromArray (a str is no Any); an object proxy and
// an AnyVector are copied in, so that the proxy keeps its reference (SHARED_PTR_DISOWN is 0).
namespace Kelvo {
namespace Core {
enum class AnyType : std::int32_t { Int = 0, Real = 1, Bool = 2, String = 3, Object = 4, Array = 5, Undefined = 6 };
class Object;
typedef std::shared_ptr<Object> ObjectPtr;
class Any;
}  // namespace Core
}  // namespace Kelvo

%kelvo_copied_entries(Kelvo::Core::Any)
%kelvo_sequence_iterators(Kelvo::Core::Any)
%template(AnyVector) std::vector<Kelvo::Core::Any>;
%kelvo_sequence_iterators(Kelvo::Core::ObjectPtr)
%template(ObjectVector) std::vector<Kelvo::Core::ObjectPtr>;
%kelvo_sequence_iterators(std::string)
%template(StringVector) std::vector<std::string>;

namespace Kelvo {
namespace Core {
class Any {
public:
    Any();
    Any(Kelvo::Core::Any&& value);  // moved: the argument keeps its kind with emptied content
    Any(Kelvo::Core::ObjectPtr object);
    Any(std::vector<Kelvo::Core::Any> value);
    Any(bool value);
    Any(double value);

    static Any fromString(std::string value);
    static Any fromArray(std::vector<Kelvo::Core::Any> value);
    static Any fromObject(Kelvo::Core::ObjectPtr value);
    static const char* typeToString(const AnyType& type);

    AnyType getType() const;
    const char* typeAsString() const;
    bool isReal() const;
    bool isInt() const;
    bool isBool() const;
    bool isString() const;
    bool isObject() const;
    bool isArray() const;
    bool isUndefined() const;

    double asReal() const;
    std::int64_t asInt() const;
    bool asBool() const;
    std::string asString() const;
    const std::vector<Kelvo::Core::Any>& asArray() const;
    Kelvo::Core::ObjectPtr asObject() const;

    bool operator==(const Any& other) const;
    bool operator!=(const Any& other) const;
};
}  // namespace Core
}  // namespace Kelvo

// ---- Object ----
%ignore Kelvo::Core::Object::get;
%ignore Kelvo::Core::Object::getValues;
%ignore Kelvo::Core::Object::staticTypeList;
%ignore Kelvo::Core::Object::initField;
%ignore Kelvo::Core::NativeOf;
%ignore Kelvo::Core::ObjectInternal;
%include "kelvo.runtime/Object.h"

// ---- EvaluatorContext ----
// Its four register functions take native function pointers, which Python cannot make. lookup gives
// the factory as an opaque function pointer, which registerFactory takes back, or None.
%typemap(out) std::optional<Kelvo::Core::FactoryMethod> {
  const std::optional<Kelvo::Core::FactoryMethod>& factory = $1;
  $result = factory ? SWIG_NewFunctionPtrObj(reinterpret_cast<void*>(*factory), $descriptor(Kelvo::Core::FactoryMethod))
                    : SWIG_Py_Void();
}
%include "kelvo.eval/EvaluatorContext.h"

// Values the core module hands out, freed even before its companion module binds their classes.
%kelvo_deleter(Kelvo::Core::Any)
%kelvo_deleter(Kelvo::Core::EvaluatorContext)
%kelvo_deleter(std::vector<Kelvo::Core::Any>)
%kelvo_deleter(std::vector<std::string>)
