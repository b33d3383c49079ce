// _Dimra (release build): the Simulation bundle.
%module Dimra

%include "kelvo.i"
%include "bundle.i"

// A collision group's lists come out as Python lists, each part under its most derived class that
// a loaded module knows (a three-dimensional system under its own type once a module that carries
// Physics3D is loaded).
%kelvo_wrap_object_list(Physics::System, Simulation::CollisionGroup::systems)
%kelvo_wrap_object_list(Physics::Bodies::Body, Simulation::CollisionGroup::bodies)
%kelvo_wrap_object_list(Physics::Charges::ContactGeometry, Simulation::CollisionGroup::geometries)

%include "SimulationClasses.i"
