// _Lumeq: the core's values, base object, declaration tree and evaluator context.
%module Lumeq

%include "kelvo.i"

// These hand out one object under its most derived class.
%kelvo_wrap_object(Kelvo::Core::Object::getOwner)
%kelvo_wrap_object(Kelvo::Core::Any::asObject)
%kelvo_wrap_object(std::vector<Kelvo::Core::ObjectPtr>::pop)

%include "nodes.i"
%include "core.i"
