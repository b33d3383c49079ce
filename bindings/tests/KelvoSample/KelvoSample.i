// _KelvoSample: the test-only sample bundle as a bundle module, for the tests of the machinery
// that every bundle module shares (narrowing, object and real lists, sequences of every kind).
%module KelvoSample

%include "kelvo.i"
%include "bundle.i"

%kelvo_unwrap_real_list(values)
%kelvo_wrap_real_list(Sample::Node::samples)
%kelvo_wrap_object_list(Sample::Node, Sample::Node::children)

%include "SampleClasses.i"

// A Sample::Point whose type list claims the Tree::Leaf chain: objects come out as proxies made by
// a checked cast to a class of their type list, so this one comes out as the root.
%{
namespace {
struct PointClaimingToBeALeaf : Sample::Point {
  PointClaimingToBeALeaf() : Sample::Point(&Sample::Tree::Leaf::staticTypeList()) {}
};
}  // namespace
%}
%kelvo_wrap_object(pointClaimingToBeALeaf)
%inline %{
std::shared_ptr<Kelvo::Core::Object> pointClaimingToBeALeaf() { return std::make_shared<PointClaimingToBeALeaf>(); }
%}

// Weak watches on objects of any module, so that a test sees whether they were freed.
%{
namespace {
std::vector<std::weak_ptr<Kelvo::Core::Object>>& watchedObjects() {
  static std::vector<std::weak_ptr<Kelvo::Core::Object>> watched;
  return watched;
}
}  // namespace
%}
%inline %{
void watchObject(const std::shared_ptr<Kelvo::Core::Object>& object) { watchedObjects().emplace_back(object); }
int watchedObjectsAlive() {
  int alive = 0;
  for (const std::weak_ptr<Kelvo::Core::Object>& watched : watchedObjects()) alive += !watched.expired();
  return alive;
}
%}
