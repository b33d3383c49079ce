#pragma once
// What a front end does, in a few readable lines: declares models, members and methods, builds
// typed expressions and appends the sorted assignments, all through the tree's create(...)
// operations and setters. Used by tests and by the example host program.
//
// Every token the builder makes sits on a line of its own (column 1), so that an error record's
// line names the token it was reported at.
//
//     ModelBuilder b;
//     auto vec3 = b.model("Math::Vec3");
//     auto robot = b.model("Demo::Robot");
//     auto mass = b.variable(robot, "mass", b.realType());
//     b.assign(robot, {mass}, b.real(2.5));
//     ObjectPtr root = evaluator.evalModel(robot);

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kelvo.nodes/Array.h"
#include "kelvo.nodes/BinaryOp.h"
#include "kelvo.nodes/Call.h"
#include "kelvo.nodes/Constant.h"
#include "kelvo.nodes/Document.h"
#include "kelvo.nodes/Indexing.h"
#include "kelvo.nodes/MemberAccess.h"
#include "kelvo.nodes/MethodDeclaration.h"
#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.nodes/OperatorOverload.h"
#include "kelvo.nodes/Parameter.h"
#include "kelvo.nodes/PrimitiveType.h"
#include "kelvo.nodes/SortedAssignment.h"
#include "kelvo.nodes/Unary.h"
#include "kelvo.nodes/VarDeclaration.h"

namespace Kelvo::Testing {

class ModelBuilder {
public:
    explicit ModelBuilder(std::string source_id = "model.kv") : m_source_id(std::move(source_id)) {}

    // ---- Types ----
    TypePtr realType() const { return m_real; }
    TypePtr intType() const { return m_int; }
    TypePtr boolType() const { return m_bool; }
    TypePtr stringType() const { return m_string; }

    // ---- Declarations ----

    // A model under its qualified name ("Demo::Robot"), in the document of its namespace.
    ModelDeclPtr model(const std::string& qualified_name, const ModelDeclPtr& extends = nullptr);
    ModelDeclPtr constModel(const std::string& qualified_name, const ModelDeclPtr& extends = nullptr);
    VarDeclPtr variable(const ModelDeclPtr& owner, const std::string& name, const TypePtr& type);
    // A variable declared at document level (no owning model), with its value.
    VarDeclPtr documentVariable(const std::string& name, const TypePtr& type, const ExprPtr& value);
    MethodDeclPtr method(const ModelDeclPtr& owner, const std::string& name, const TypePtr& returns);
    MethodDeclPtr staticMethod(const ModelDeclPtr& owner, const std::string& name, const TypePtr& returns);
    // An operator overload declared in the document of `ns` ("Math"); one or two operand types.
    OpOverloadPtr overload(const std::string& ns, const std::string& symbol, const std::vector<TypePtr>& operands,
                           const TypePtr& returns);

    // ---- Expressions (each typed, as the front end's semantic pass leaves them) ----

    ExprPtr real(double value);
    ExprPtr integer(std::int64_t value);
    // A number literal with its lexeme as written and its static type.
    ExprPtr number(const std::string& lexeme, const TypePtr& type);
    ExprPtr text(const std::string& value);
    ExprPtr boolean(bool value);
    ExprPtr self(const ModelDeclPtr& model);
    // A bare identifier naming a member of "this", a document variable or a const model.
    ExprPtr ref(const VarDeclPtr& variable);
    ExprPtr ref(const ModelDeclPtr& const_model);
    ExprPtr member(const ExprPtr& receiver, const VarDeclPtr& variable);
    // receiver.method(arguments); without a receiver, a bare call on "this" (or a static call).
    ExprPtr call(const MethodDeclPtr& method, const std::vector<ExprPtr>& arguments, const ExprPtr& receiver = nullptr);
    // A primitive operation when both operands are primitive (`type` is its result), otherwise
    // the overload's.
    ExprPtr binary(const ExprPtr& lhs, const std::string& symbol, const ExprPtr& rhs, const TypePtr& type,
                   const OpOverloadPtr& overload = nullptr);
    ExprPtr negate(const ExprPtr& operand, const TypePtr& type, const OpOverloadPtr& overload = nullptr);
    ExprPtr array(const std::vector<ExprPtr>& elements);
    ExprPtr index(const ExprPtr& receiver, const ExprPtr& position, const TypePtr& type);

    // ---- Sorted assignments, appended to the model's list in the order given ----

    // model.path[0].path[1]... = value (no value: a new instance of the last member's model).
    SortedAssignmentPtr assign(const ModelDeclPtr& model, const std::vector<VarDeclPtr>& path, const ExprPtr& value,
                               const std::vector<VarDeclPtr>& this_path = {});

    // Big models: assign() copies the model's whole list on every call, which is quadratic. While
    // a batch is open, assign() collects the new entries instead, and closeBatch() writes each
    // model's list once, the entries in the order they were assigned.
    void openBatch();
    void closeBatch();

    // A token of the kind on a line of its own.
    Token token(TokenType type, const std::string& lexeme);

private:
    DocPtr documentOf(const std::string& ns);
    ModelDeclPtr declareModel(const std::string& qualified_name, const ModelDeclPtr& extends, bool is_const);
    MethodDeclPtr declareMethod(const ModelDeclPtr& owner, const std::string& name, const TypePtr& returns,
                                bool is_static);
    static std::vector<NodePtr> nodes(const ModelDeclPtr& start, const std::vector<VarDeclPtr>& members);

    std::string m_source_id;
    Kelvo::line_t m_line = 0;
    std::map<std::string, DocPtr> m_documents;
    bool m_batch_open = false;
    std::map<ModelDeclPtr, std::vector<SortedAssignmentPtr>> m_batched;  // each model's whole new list
    TypePtr m_real = PrimitiveType::create(PrimitiveTypeType::Real);
    TypePtr m_int = PrimitiveType::create(PrimitiveTypeType::Int);
    TypePtr m_bool = PrimitiveType::create(PrimitiveTypeType::Bool);
    TypePtr m_string = PrimitiveType::create(PrimitiveTypeType::String);
};

}  // namespace Kelvo::Testing
