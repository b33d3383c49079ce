// _Lumeq: the core's values, base object, declaration tree and evaluator context.
%module Lumeq

%include "kelvo.i"

// These hand out one object under its most derived class.
%kelvo_wrap_object(Kelvo::Core::Object::getOwner)
%kelvo_wrap_object(Kelvo::Core::Any::asObject)
%kelvo_wrap_object(std::vector<Kelvo::Core::ObjectPtr>::pop)

%include "nodes.i"
%include "core.i"

// Each function's signature names the wrapped classes by their Python names, under the aliases the
// headers declare too. Type has no Python class: an argument taken as a Type is given a
// ModelDeclaration, the one wrapped class that derives from it.
%init %{
  kelvo_nameInSignatures(d, SwigMethods, SwigMethods_proxydocs,
                         {{"Kelvo::Core::Object", "Object"}, {"Kelvo::Node", "Node"},
                          {"Kelvo::ModelDeclaration", "ModelDeclaration"}},
                         {{"Kelvo::Core::ObjectPtr", "Object"}, {"Kelvo::NodePtr", "Node"},
                          {"Kelvo::NodePtr const &", "Node"}, {"Kelvo::ModelDeclPtr", "ModelDeclaration"},
                          {"Kelvo::TypePtr const &", "ModelDeclaration"},
                          {"std::vector< Kelvo::Core::ObjectPtr >::value_type", "Object"},
                          {"std::vector< Kelvo::Core::ObjectPtr >::value_type const &", "Object"}});
%}
%kelvo_name_constructors
