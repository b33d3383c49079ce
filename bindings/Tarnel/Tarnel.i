// _Tarnel (release build) and _Tarnel_d (debug build): the Math bundle.
%module Tarnel

%include "kelvo.i"
%include "bundle.i"

// The matrix builders' rows and columns and the statistics' values come from Python lists of numbers.
%kelvo_unwrap_real_list(r0)
%kelvo_unwrap_real_list(r1)
%kelvo_unwrap_real_list(r2)
%kelvo_unwrap_real_list(r3)
%kelvo_unwrap_real_list(c0)
%kelvo_unwrap_real_list(c1)
%kelvo_unwrap_real_list(c2)
%kelvo_unwrap_real_list(c3)
%kelvo_unwrap_real_list(values)

%include "MathClasses.i"
