// _Haptor (release build): the DriveTrain bundle.
%module Haptor

%include "kelvo.i"
%include "bundle.i"

%include "DriveTrainClasses.i"
