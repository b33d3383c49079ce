"""Writes a bundle's C++: one header per class, the forward header and the bundle source.

The generated code stays thin: every conversion is a call into kelvo.runtime/ModelSupport.h.
"""

from . import names

ROOT = names.ROOT_CLASS
ROOT_HEADER = "kelvo.runtime/Object.h"

# Above the declarations of a bundle's operators header.
OPERATORS_COMMENT = """\
// {bundle}'s operators, declared once, at global scope where the bundle defines them; the
// header of each class among their operands includes them. Argument-dependent lookup does not
// look there: code in a namespace with an operator of its own brings them in (`using ::operator+;`)."""


def cpp_type(kind):
    element = names.SCALAR_KINDS.get(kind.element, f"std::shared_ptr<{kind.element}>")
    if kind.element == "void":
        element = "void"
    return f"std::vector<{element}>" if kind.is_list else element


def default_initialiser(kind):
    """Reals and booleans read 0.0 and false before their first write."""
    if kind.is_list:
        return ""
    return {"Real": " = 0.0", "Bool": " = false", "Int": " = 0"}.get(kind.element, "")


def operator_parameter(kind):
    """Operators take objects by reference to const and numbers by value, as their definitions do."""
    if kind.element in ("Real", "Int", "Bool") and not kind.is_list:
        return cpp_type(kind)
    return f"const {cpp_type(kind)}&"


def operand_names(operator):
    return ["lhs", "rhs"] if len(operator.operands) == 2 else ["operand"]


def operator_declaration(operator):
    """One line, or one line per operand, aligned, when that would pass 120 columns."""
    head = f"{cpp_type(operator.result)} operator{operator.symbol}("
    parameters = [f"{operator_parameter(k)} {n}" for k, n in zip(operator.operands, operand_names(operator))]
    line = head + ", ".join(parameters) + ");"
    if len(line) <= 120:
        return line
    return head + (",\n" + " " * len(head)).join(parameters) + ");"


def moved(parameter):
    """Objects, lists and strings are handed on by move; numbers are copied."""
    cheap = parameter.kind.element in ("Real", "Int", "Bool") and not parameter.kind.is_list
    return parameter.name if cheap else f"std::move({parameter.name})"


def quote(text):
    return '"' + text + '"'


class BundleWriter:
    def __init__(self, index, bundle, banner):
        self.index = index
        self.bundle = bundle
        self.banner = banner

    # ---- Files ----

    def files(self):
        """{relative path: text} of everything the bundle generates."""
        out = {f"include/{names.forward_header(self.bundle.name)}": self.forward_header()}
        if self.bundle.operators:
            out[f"include/{names.operators_header(self.bundle.name)}"] = self.operators_header()
        for cls in self.bundle.classes:
            out[f"include/{names.header_path(cls.qualified)}"] = self.class_header(cls)
        out[names.source_file(self.bundle.name)] = self.source()
        out[f"include/{names.registration_header(self.bundle.name)}"] = registration_header(self.bundle, self.banner)
        out[names.registration_list(self.bundle.name)] = self.registration_list()
        out[names.registered_names(self.bundle.name)] = self.registered_names()
        return out

    def forward_header(self):
        lines = [self.banner, "#pragma once", "", "#include <memory>", ""]
        by_namespace = {}
        for cls in self.bundle.classes:
            by_namespace.setdefault(names.namespace(cls.qualified), []).append(cls)
        for namespace in sorted(by_namespace):
            lines.append(f"namespace {namespace} {{")
            for cls in by_namespace[namespace]:
                short = names.short_name(cls.qualified)
                lines.append(f"class {short};")
                lines.append(f"using {names.pointer_alias(cls.qualified)} = std::shared_ptr<{short}>;")
            lines += [f"}}  // namespace {namespace}", ""]
        return "\n".join(lines)

    def operators_header(self):
        """Every operator of the bundle, declared once. Each class header among an operator's operands
        includes this one, so that the header a host includes for a class gives its operators, and
        class headers included together declare none of them twice."""
        operators = self.bundle.operators
        classes = {k.element for o in operators for k in o.operands + [o.result] if k.is_object}
        forwards = sorted({names.forward_header(names.bundle_of(c)) for c in classes})
        lines = [self.banner, "#pragma once", "", "#include <memory>", ""]
        lines += [f'#include "{f}"' for f in forwards]
        lines += ["", OPERATORS_COMMENT.format(bundle=self.bundle.name)]
        lines += [operator_declaration(o) for o in operators]
        return "\n".join(lines + [""])

    def class_header(self, cls):
        base_header = ROOT_HEADER if cls.base == ROOT else names.header_path(cls.base)
        forwards = sorted({names.forward_header(names.bundle_of(c)) for c in self.index.referenced_classes(cls)})
        lines = [self.banner, "#pragma once", "",
                 "#include <cstdint>", "#include <memory>", "#include <string>", "#include <vector>", "",
                 f'#include "{base_header}"']
        lines += [f'#include "{f}"' for f in forwards]
        if self.operators_on(cls):
            # SWIG does not follow it: the operators stay out of the Python modules.
            lines.append(f'#include "{names.operators_header(self.bundle.name)}"')
        if any(f.narrowed and f.kind.is_list for f in cls.fields):
            lines.append('#include "kelvo.runtime/ModelSupport.h"')
        short = names.short_name(cls.qualified)
        lines += ["", f"namespace {names.namespace(cls.qualified)} {{", "",
                  f"class {short} : public {cls.base} {{", "public:",
                  f"    {short}() : {short}(&staticTypeList()) {{}}",
                  self.destructor(cls), ""]

        for field in cls.fields:
            if field.narrowed:
                lines.append(f"    // {field.name}, stored by {self.index.inherited_field(cls, field.name).kind}"
                             f" of a base, read as {field.kind}.")
                lines.append(f"    {cpp_type(field.kind)} {field.name}() const;")
                if field.kind.is_list:
                    view = self.narrowed_list_type(cls, field)
                    lines += ["#ifndef SWIG",
                              f"    // {field.name} read in place, each entry cast when read: no copy of the list.",
                              f"    {view} {names.list_view(field.name)}() const {{",
                              f"        return {view}({names.member(field.name)});",
                              "    }",
                              "#endif"]
            else:
                lines.append(f"    {cpp_type(field.kind)} {field.name}() const {{ return {names.member(field.name)}; }}")
        if cls.fields:
            lines.append("")

        for method in cls.methods:
            lines.append("    " + self.method_declaration(method) + ";")
        if cls.methods:
            lines.append("")

        if cls.has_on_init:
            lines += ["    void onInit() override;", ""]
        lines += [
            "    void setDynamic(const std::string& key, Kelvo::Core::Any&& value) override;",
            "    void extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const override;",
            "    void extractEntriesTo(Kelvo::Core::EntryList& out) const override;",
            "    Kelvo::Core::Any getDynamic(const std::string& key) const override;",
            "    Kelvo::Core::Any callDynamic(const std::string& name, const std::vector<Kelvo::Core::Any>& args) override;",
            "    void triggerOnInit() override;",
            "",
            "    static const std::vector<std::string>& staticTypeList();",
        ]
        lines += ["", "protected:",
                  "    // Derived classes hand their own type list down to the root.",
                  f"    explicit {short}(const std::vector<std::string>* typeList) : {cls.base}(typeList) {{}}"]
        declared = [f for f in cls.fields if not f.narrowed]
        if declared:
            lines.append("")
            for field in declared:
                lines.append(f"    {cpp_type(field.kind)} {names.member(field.name)}{default_initialiser(field.kind)};")
        lines += ["};", "", f"}}  // namespace {names.namespace(cls.qualified)}", ""]
        return "\n".join(lines)

    def operators_on(self, cls):
        """The bundle's operators with this class among their operands, in table order."""
        return [o for o in self.bundle.operators if any(k.element == cls.qualified for k in o.operands)]

    @staticmethod
    def destructor(cls):
        """Object fields are freed through the runtime, which keeps long chains off the stack."""
        short = names.short_name(cls.qualified)
        # In reverse declaration order, as members are destroyed.
        objects = [names.member(f.name) for f in reversed(cls.fields) if f.kind.is_object and not f.narrowed]
        if not objects:
            return f"    ~{short}() override = default;"
        return f"    ~{short}() override {{ releaseObjects({', '.join(objects)}); }}"

    def narrowed_list_type(self, cls, field):
        stored = self.index.inherited_field(cls, field.name).kind.element
        return f"Kelvo::Core::Gen::NarrowedList<{field.kind.element}, {stored}>"

    @staticmethod
    def method_declaration(method):
        parameters = ", ".join(f"{cpp_type(p.kind)} {p.name}" for p in method.parameters)
        if method.is_static:
            return f"static {cpp_type(method.result)} {method.name}({parameters})"
        constness = "" if "mutating" in method.flags else " const"
        return f"{cpp_type(method.result)} {method.name}({parameters}){constness}"

    # ---- The bundle source ----

    def source(self):
        bundle = self.bundle
        includes = {names.header_path(c.qualified) for c in bundle.classes}
        for cls in bundle.classes:
            for name in self.index.referenced_classes(cls):
                includes.add(names.header_path(name))
            for field in cls.fields:
                if field.narrowed:
                    includes.add(names.header_path(self.index.inherited_field(cls, field.name).kind.element))
            # Listings read inherited fields too, whose classes may come from another bundle.
            for field in self.index.chain_fields(cls):
                if field.kind.is_object:
                    includes.add(names.header_path(field.kind.element))
        for operator in bundle.operators:
            includes |= {names.header_path(k.element) for k in operator.operands + [operator.result] if k.is_object}
        if bundle.operators:
            includes.add(names.operators_header(bundle.name))

        lines = [self.banner, "", f'#include "{names.registration_header(bundle.name)}"']
        lines += [f'#include "{h}"' for h in sorted(includes)]
        lines += [f'#include "{h}"' for h in bundle.includes]
        lines += ['#include "kelvo.eval/EvaluatorContext.h"', '#include "kelvo.runtime/ModelSupport.h"', "",
                  "using Kelvo::Core::Any;", "using namespace Kelvo::Core::Gen;", "",
                  "// Method tables, one per class: built empty when the module loads, in this order,",
                  f"// destroyed when it unloads, and filled only by {names.register_function(bundle.name)}.",
                  "namespace {"]
        lines += [f"Kelvo::Core::MethodTable {names.method_table(c.qualified)};" for c in bundle.classes]
        lines += ["}  // namespace", ""]

        for cls in bundle.classes:
            lines += self.class_bodies(cls)
        if bundle.operators:
            lines += self.operator_adapters()
        lines += self.register_function()
        return "\n".join(lines)

    def class_bodies(self, cls):
        short = names.short_name(cls.qualified)
        namespace = names.namespace(cls.qualified)
        base = cls.base
        own_objects = [f for f in cls.fields if f.kind.is_single_object]
        chain = self.index.chain_fields(cls)

        out = [f"// ---- {cls.qualified} ----", "", f"namespace {namespace} {{", "",
               f"const std::vector<std::string>& {short}::staticTypeList() {{",
               f"    static const std::vector<std::string> list = extendTypeList({base}::staticTypeList(), "
               f"{quote(cls.qualified)});",
               "    return list;", "}", ""]

        for field in cls.fields:
            if field.narrowed:
                stored = names.member(field.name)
                out += [f"{cpp_type(field.kind)} {short}::{field.name}() const {{",
                        f"    return narrow<{field.kind.element}>({stored});", "}", ""]

        out.append(f"Any {short}::getDynamic(const std::string& key) const {{")
        for field in cls.fields:
            value = f"{field.name}()" if field.narrowed else names.member(field.name)
            out.append(f"    if (isKey(key, {quote(field.name)})) return toAny({value});")
        out += [f"    return {base}::getDynamic(key);", "}", ""]

        out.append(f"void {short}::setDynamic(const std::string& key, Any&& value) {{")
        for field in cls.fields:
            member = names.member(field.name)
            store = (f"assignNarrowed<{field.kind.element}>({member}, value)" if field.narrowed
                     else f"assignField({member}, value)")
            out.append(f"    if (isKey(key, {quote(field.name)})) return {store};")
        out += [f"    {base}::setDynamic(key, std::move(value));", "}", ""]

        out.append(f"void {short}::extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const {{")
        out += [f"    out.push_back({f.name}());" for f in chain if f.kind.is_single_object]
        out += [f"    {ROOT}::extractObjectFieldsTo(out);", "}", ""]

        out.append(f"void {short}::extractEntriesTo(Kelvo::Core::EntryList& out) const {{")
        out += [f"    appendEntry(out, *this, {quote(f.name)});" for f in chain]
        out += [f"    {ROOT}::extractEntriesTo(out);", "}", ""]

        out += [f"Any {short}::callDynamic(const std::string& name, const std::vector<Any>& args) {{",
                f"    return callMethod({names.method_table(cls.qualified)}, this, name, args);", "}", ""]

        out.append(f"void {short}::triggerOnInit() {{")
        for field in own_objects:
            out.append(f"    initField({field.name}());" if field.narrowed
                       else f"    initField({names.member(field.name)});")
        out += [f"    {base}::triggerOnInit();", "}", ""]

        out += [f"static Kelvo::Core::ObjectPtr {names.factory_function(cls.qualified)}() {{",
                f"    return std::make_shared<{short}>();", "}", "",
                f"}}  // namespace {namespace}", ""]

        for method in cls.methods:
            if method.has_adapter:
                out += self.method_adapter(cls, method)
        return out

    def method_adapter(self, cls, method):
        full = names.static_method_key(cls.qualified, method.name)
        adapter = names.adapter(cls.qualified, method.name)
        args = "args" if method.parameters else "/*args*/"
        if method.is_static:
            out = [f"Any {adapter}(std::vector<Any> {args}) {{"]
            callee = f"{cls.qualified}::{method.name}"
        else:
            out = [f"Any {adapter}(Kelvo::Core::Object* self, std::vector<Any> {args}) {{",
                   f"    auto& object = receiver<{cls.qualified}>(self, {quote(full)}, {quote(cls.qualified)});"]
            callee = f"object.{method.name}"
        if method.parameters:
            out.append(f"    expectArguments(args, {len(method.parameters)}, {quote(full)});")
        positions = list(enumerate(method.parameters))
        if "args-last-first" in method.flags:
            positions.reverse()
        for position, parameter in positions:
            out.append(f"    auto {parameter.name} = fromAny<{cpp_type(parameter.kind)}>(args[{position}]);")
        call = f"{callee}({', '.join(moved(p) for p in method.parameters)})"
        if method.result.element == "void":
            out += [f"    {call};", "    return Any();"]
        else:
            out.append(f"    return toAny({call});")
        out += ["}", ""]
        return out

    def operator_adapters(self):
        out = [f"// ---- Operators ----", "", f"namespace {self.bundle.name} {{", ""]
        for operator in self.bundle.operators:
            name = names.operator_adapter(operator.symbol, [str(k) for k in operator.operands])
            operands = operand_names(operator)
            values = ["left", "right"] if len(operator.operands) == 2 else ["value"]
            out.append(f"Any {name}({', '.join(f'Any {o}' for o in operands)}) {{")
            for kind, operand, value in zip(operator.operands, operands, values):
                out.append(f"    auto {value} = fromAny<{cpp_type(kind)}>({operand});")
            out += [f"    return toAny(::operator{operator.symbol}({', '.join(values)}));", "}", ""]
        out += [f"}}  // namespace {self.bundle.name}", ""]
        return out

    def registration_steps(self):
        """What the registration entry point does, in call order: (data row, C++ statement, group),
        where a new group starts a commented block of statements (the operators, then each class)."""
        bundle = self.bundle
        steps = []
        for operator in bundle.operators:
            method = "registerBinaryOperatorMethod" if len(operator.operands) == 2 else "registerUnaryOperatorMethod"
            operands = [str(k) for k in operator.operands]
            key = names.operator_key(bundle.name, operator.symbol, operands)
            function = f"{bundle.name}::{names.operator_adapter(operator.symbol, operands)}"
            steps.append((f"operator {key}", f"registry.{method}({quote(key)}, {function});", "Operators"))
        for cls in bundle.classes:
            key = names.factory_key(cls.qualified)
            steps.append((f"factory {key}", f"registry.registerFactory({quote(key)}, "
                                            f"{names.namespace(cls.qualified)}::{names.factory_function(cls.qualified)});",
                          cls.qualified))
            for method in cls.methods:
                if not method.has_adapter:
                    continue
                adapter = names.adapter(cls.qualified, method.name)
                if method.is_static:
                    key = names.static_method_key(cls.qualified, method.name)
                    steps.append((f"static {key}", f"registry.registerStaticMethod({quote(key)}, {adapter});", None))
                else:
                    steps.append((f"method {cls.qualified} {method.name}",
                                  f"{names.method_table(cls.qualified)}[{quote(method.name)}] = {adapter};", None))
        return steps

    def register_function(self):
        out = [f'extern "C" KELVO_EXPORT void {names.register_function(self.bundle.name)}(void* context) {{',
               "    if (context == nullptr) return;",
               "    auto& registry = *static_cast<Kelvo::Core::EvaluatorContext*>(context);"]
        current = None
        for _, statement, group in self.registration_steps():
            if group and group != current:
                out += ["", f"    // {group}"]
                current = group
            out.append(f"    {statement}")
        out += ["}", ""]
        return out

    def registration_list(self):
        """The bundle's classes and registration steps as data, for tests and fuzz targets: the C++
        statements above come from the same steps, so no reader has to parse C++."""
        function = names.register_function(self.bundle.name)
        lines = ["# " + self.banner.removeprefix("// "),
                 f"# The {self.bundle.name} classes in registration order, then what {function} does, in call order:",
                 "#   class <class>           a class of the bundle, with its own method table",
                 "#   operator <key>          registerBinaryOperatorMethod or registerUnaryOperatorMethod",
                 "#   factory <key>           registerFactory",
                 "#   static <key>            registerStaticMethod",
                 "#   method <class> <name>   an entry of the class's method table"]
        lines += [f"class {cls.qualified}" for cls in self.bundle.classes]
        lines += [row for row, _, _ in self.registration_steps()]
        return "\n".join(lines) + "\n"

    def registered_names(self):
        """The names the registration steps register, as C++ arrays for programs that call into a
        registered context by name (the fuzz targets): no reader has to parse the list."""
        kinds = {"factory": [], "static": [], "operator": [], "method": []}
        for row, _, _ in self.registration_steps():
            kind, *words = row.split(" ")
            name = words[-1]  # a method row names its class first
            if name not in kinds[kind]:
                kinds[kind].append(name)
        struct = names.registered_names_struct(self.bundle.name)
        namespace, short = struct.rsplit("::", 1)
        lines = [self.banner, "#pragma once",
                 f"// What {names.register_function(self.bundle.name)} registers, by kind, in call order:"
                 " factory keys, static method keys,",
                 "// operator keys and the names in the classes' method tables (each name once).", "",
                 "#include <array>", "", f"namespace {namespace} {{", "", f"struct {short} {{"]
        for kind, member in [("factory", "factories"), ("static", "staticMethods"), ("operator", "operators"),
                             ("method", "methods")]:
            listed = kinds[kind]
            lines.append(f"    static constexpr std::array<const char*, {len(listed)}> {member}{{" +
                         "".join(f"\n        {quote(name)}," for name in listed) + ("\n    " if listed else "") + "};")
        lines += ["};", "", f"}}  // namespace {namespace}", ""]
        return "\n".join(lines)


def registration_header(bundle, banner):
    """Declares the entry point that a host calls, so that no caller writes the prototype itself."""
    function = names.register_function(bundle.name)
    return "\n".join([
        banner, "#pragma once", "", '#include "kelvo.runtime/Export.h"', "",
        f"// Registers the {bundle.name} bundle with a host: `context` points to the host's",
        "// Kelvo::Core::EvaluatorContext, which receives the bundle's factories, static methods and",
        "// operators; the bundle's own method tables are filled too. A null context registers nothing.",
        f'extern "C" KELVO_EXPORT void {function}(void* context);', ""])
