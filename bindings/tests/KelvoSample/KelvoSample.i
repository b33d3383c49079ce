// _KelvoSample: the test-only sample bundle as a bundle module, for the tests of the machinery
// that every bundle module shares (narrowing, object and real lists, sequences of every kind).
%module KelvoSample

%include "kelvo.i"
%include "bundle.i"

%kelvo_unwrap_real_list(values)
%kelvo_wrap_real_list(Sample::Node::samples)
%kelvo_wrap_object_list(Sample::Node, Sample::Node::children)

%include "SampleClasses.i"
