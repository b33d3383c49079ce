// _Fenvo (release build) and _Fenvo_d (debug build): the Robotics bundle. _Fenvo_d also carries
// the model evaluator for the host, which Python does not reach.
%module Fenvo

%include "kelvo.i"
%include "bundle.i"

// The robot endpoints' joint-level lists and the routed input signals come out as Python lists,
// each entry under its most derived class that a loaded module knows.
%kelvo_wrap_object_list(Physics3D::Signals::TorsionSpringAngleInput, Robotics::Signals::RobotInput::angle_targets)
%kelvo_wrap_object_list(Physics1D::Signals::RotationalVelocityMotor1DVelocityInput,
                        Robotics::Signals::RobotInput::angular_velocity_targets)
%kelvo_wrap_object_list(DriveTrain::TorqueMotorInput, Robotics::Signals::RobotInput::torque_targets)
%kelvo_wrap_object_list(Physics::Signals::InputSignal, Robotics::Signals::RobotInput::process)
%kelvo_wrap_object_list(Physics3D::Signals::HingeAngleOutput, Robotics::Signals::RobotOutput::angle_sources)
%kelvo_wrap_object_list(Physics3D::Signals::HingeAngularVelocityOutput,
                        Robotics::Signals::RobotOutput::angular_velocity_sources)

// Joint values cross as Python lists of floats, and the input signal's builder takes them from
// Python lists of numbers.
%kelvo_wrap_real_list(Robotics::Signals::RobotInputSignal::angles)
%kelvo_wrap_real_list(Robotics::Signals::RobotInputSignal::angular_velocities)
%kelvo_wrap_real_list(Robotics::Signals::RobotInputSignal::torques)
%kelvo_wrap_real_list(Robotics::Signals::RobotOutputSignal::angles)
%kelvo_wrap_real_list(Robotics::Signals::RobotOutputSignal::angular_velocities)
%kelvo_unwrap_real_list(angles)
%kelvo_unwrap_real_list(angular_velocities)
%kelvo_unwrap_real_list(torques)

%include "RoboticsClasses.i"
