// Tokens and the declaration tree as the core module exposes them: Token, Node and ModelDeclaration
// have Python classes; every other node class is known by its shared reference only, so that it
// comes out as an opaque object (None when empty), and so do lists of nodes.

%{
#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.types/Token.h"
%}

// ---- Token ----
// Token kinds, lines and columns cross as Python ints; the token kinds are no module constants.
%rename(_None) Kelvo::TokenType::None;  // (imported: no constant is made)
%import "kelvo.types/TokenType.h"
%include "kelvo.types/Types.h"
%rename(_None) Kelvo::Token::None;  // None is a reserved word in Python
%ignore Kelvo::Token::operator!=;   // Python derives != from ==
%include "kelvo.types/Token.h"

%kelvo_copied_entries(Kelvo::Token)
%kelvo_sequence_iterators(Kelvo::Token)
%template(TokenVector) std::vector<Kelvo::Token>;

// ---- Nodes ----
%kelvo_shared(Kelvo::Node)
%kelvo_shared(Kelvo::ModelDeclaration)
%kelvo_shared(Kelvo::Document)
%kelvo_shared(Kelvo::VarDeclaration)
%kelvo_shared(Kelvo::VarAssignment)
%kelvo_shared(Kelvo::MethodDeclaration)
%kelvo_shared(Kelvo::Parameter)
%kelvo_shared(Kelvo::Constant)
%kelvo_shared(Kelvo::BinaryOp)
%kelvo_shared(Kelvo::ModelInitializer)
%kelvo_shared(Kelvo::Unary)
%kelvo_shared(Kelvo::Array)
%kelvo_shared(Kelvo::ArrayType)
%kelvo_shared(Kelvo::MemberAccess)
%kelvo_shared(Kelvo::Call)
%kelvo_shared(Kelvo::PrimitiveType)
%kelvo_shared(Kelvo::Type)
%kelvo_shared(Kelvo::Indexing)
%kelvo_shared(Kelvo::OperatorOverload)
%kelvo_shared(Kelvo::Annotation)
%kelvo_shared(Kelvo::SortedAssignment)

%include "kelvo.nodes/NodesForward.h"
%include "kelvo.nodes/NodeType.h"

// Lists of nodes are taken from Python sequences (so that ModelDeclaration_create can be called)
// and handed out as opaque copies: a view of the model's own list would dangle once the model dies.
%define %kelvo_node_list(ELEMENT)
%template() std::vector< ELEMENT >;
%kelvo_deleter(std::vector< ELEMENT >)
%typemap(out) std::vector< ELEMENT > %{
  $result = SWIG_NewPointerObj(new std::vector< ELEMENT >(*&$1), $descriptor(std::vector< ELEMENT > *), SWIG_POINTER_OWN);
%}
%typemap(out) const std::vector< ELEMENT >& %{
  $result = SWIG_NewPointerObj(new std::vector< ELEMENT >(*$1), $descriptor(std::vector< ELEMENT > *), SWIG_POINTER_OWN);
%}
%enddef
%kelvo_node_list(Kelvo::NodePtr)
%kelvo_node_list(Kelvo::AnnotationPtr)
%kelvo_node_list(Kelvo::SortedAssignmentPtr)

%include "kelvo.nodes/Node.h"

// SWIG sees ModelDeclaration as deriving from Node directly, so that its Python class derives from
// Node's: its real base Type has no Python class, and a base that SWIG does not wrap would cut the
// casts from ModelDeclaration to Node. The casts to Type are registered below. (Its other base,
// enable_shared_from_this, comes after Type, so every class of the chain has the object's address.)
// The compiler checks each operation below against kelvo.nodes/ModelDeclaration.h.
namespace Kelvo {
class ModelDeclaration : public Node {
public:
    static ModelDeclPtr create(const Token& qualifier_token, const Token& name_token,
                               const Token& extends_qualifier_token, const std::vector<Token>& extends_segments,
                               const std::vector<AnnotationPtr>& annotations, const std::vector<NodePtr>& members);

    ModelDeclPtr asModelDeclaration();
    TypePtr asType();
    void accept(NodeVisitor& visitor);
    bool isAssignableTo(const TypePtr& other) const;
    std::string toString() const;
    std::string toKey() const;

    Token getQualifierToken() const;
    bool isConst() const;
    Token getNameToken() const;
    std::string getName() const;
    std::string getNameWithNamespace(const std::string& separator) const;
    std::string getNameWithNamespaceSkipFirst(const std::string& separator) const;
    Token getExtendsQualifierToken() const;
    bool isExternal() const;
    std::string extendsSegmentsAsString() const;
    const std::vector<Token>& getExtendsSegments() const;
    void replaceExternalExtendsSegments(const std::vector<Token>& new_segments);
    ModelDeclPtr getExtends() const;
    void setExtends(ModelDeclPtr extends);

    void appendToAnnotations(AnnotationPtr annotation);
    const std::vector<AnnotationPtr>& getAnnotations() const;
    std::vector<AnnotationPtr> findAnnotations(const std::string& name) const;
    void appendToMembers(NodePtr member);
    void extendMembers(const std::vector<NodePtr>& members);
    const std::vector<NodePtr>& getMembers() const;
    std::vector<NodePtr> getOuterMembers() const;
    void removeMember(const NodePtr& member);
    void removeInvalidMembers();
    std::vector<NodePtr> findMembers(const std::string& name) const;
    NodePtr findFirstMemberOfType(const std::string& name, NodeType type) const;
    NodePtr findFirstMemberExcludeType(const std::string& name, NodeType type) const;
    NodePtr findFirstMember(const std::string& name) const;
    std::size_t countMembers() const;

    DocPtr getOwningDocument() const;
    void setOwningDocument(DocPtr owning_document);
    std::string getSourceIdOrDefault() const;
    std::vector<SortedAssignmentPtr> getTopologicalSort() const;
    void setTopologicalSort(const std::vector<SortedAssignmentPtr>& topological_sort);

private:
    ModelDeclaration();  // made only by create
};
}  // namespace Kelvo

// The type table's casts from DERIVED to BASE, plain and shared, for a base that SWIG does not see.
%define %kelvo_base_cast(DERIVED, BASE)
%types(BASE*, DERIVED = BASE);
%types(std::shared_ptr< DERIVED > = std::shared_ptr< BASE >) %{
  *newmemory = SWIG_CAST_NEW_MEMORY;
  return (void*) new std::shared_ptr< BASE >(*(std::shared_ptr< DERIVED >*)$from);
%}
%enddef
// ModelDeclaration's real chain, ModelDeclaration : Type : Node, as the declaration above leaves it out.
%kelvo_base_cast(Kelvo::ModelDeclaration, Kelvo::Type)
%kelvo_base_cast(Kelvo::Type, Kelvo::Node)

%kelvo_deleter(Kelvo::Token)
%kelvo_deleter(std::vector<Kelvo::Token>)
