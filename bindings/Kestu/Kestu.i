// _Kestu_d (debug build): the Physics bundle.
%module Kestu_d

%include "kelvo.i"
%include "bundle.i"

%include "PhysicsClasses.i"
