"""Writes a bundle's SWIG class list, which the bundle's Python module interface %includes after
the shared interface (bindings/common/kelvo.i) and bindings/common/bundle.i.

The list names every type the module's functions reach, so that the module's table knows each
class with its casts to every base and to the root, as every module must for objects made by
another module to be accepted:
  - %shared_ptr for every class of every chain the bundle's classes reach (their own chains and
    those of their field, parameter and result classes), the root first and bases before classes;
  - %import of the headers of reached classes of other bundles: known, not wrapped;
  - one %rename per class of the bundle (its binding class name) and one %template per list of it
    (its binding vector name), after the typemaps that keep its iterators sound; lists of other
    bundles' classes get typemaps but no Python class;
  - %include of the bundle's headers, bases first.
"""

from . import names


def files(index, bundle, banner):
    return {names.swig_file(bundle.name): SwigWriter(index, bundle, banner).class_list()}


class SwigWriter:
    def __init__(self, index, bundle, banner):
        self.index = index
        self.bundle = bundle
        self.banner = banner

    def own(self):
        """The bundle's classes, bases before the classes that derive from them."""
        return sorted(self.bundle.classes, key=self.depth_then_name)

    def depth_then_name(self, cls):
        return len(self.index.chain(cls)), cls.qualified

    def reached(self):
        """Every class whose shared pointer the bundle's functions reach, bases first."""
        reached = {}
        for cls in self.bundle.classes:
            for link in self.index.chain(cls):
                reached[link.qualified] = link
            for name in self.index.referenced_classes(cls):
                for link in self.index.chain(self.index.classes[name]):
                    reached[link.qualified] = link
        return sorted(reached.values(), key=self.depth_then_name)

    def foreign_lists(self):
        """Element classes of other bundles that the bundle's fields, parameters or results list."""
        kinds = []
        for cls in self.bundle.classes:
            kinds += [field.kind for field in cls.fields]
            for method in cls.methods:
                kinds += [parameter.kind for parameter in method.parameters] + [method.result]
        return sorted({kind.element for kind in kinds
                       if kind.is_list and kind.is_object and names.bundle_of(kind.element) != self.bundle.name})

    def class_list(self):
        own = self.own()
        reached = self.reached()
        foreign = [cls for cls in reached if cls.bundle != self.bundle.name]
        lines = [self.banner,
                 f"// The {self.bundle.name} classes of a Python module; %include after bundle.i.", "",
                 "%{"]
        lines += [f'#include "{names.header_path(cls.qualified)}"' for cls in reached]
        lines += ["%}", "",
                  "// Shared references to every class of every chain the module reaches, the root first.",
                  f"%shared_ptr({names.ROOT_CLASS})"]
        lines += [f"%shared_ptr({cls.qualified})" for cls in reached]
        if foreign:
            lines += ["", "// Classes of other bundles that these derive from or hold: known, not wrapped."]
            lines += [f'%import "{names.header_path(cls.qualified)}"' for cls in foreign]

        unwrapped_bases = [cls for cls in own if cls.base == names.ROOT_CLASS or
                           names.bundle_of(cls.base) != self.bundle.name]
        lines += ["", "// Python names."]
        lines += [f"%rename({names.binding_class(cls.qualified)}) {cls.qualified};" for cls in own]
        if unwrapped_bases:
            lines += ["// The module does not wrap these classes' bases, so their Python classes have none."]
            lines += [f"%warnfilter(401) {cls.qualified};" for cls in unwrapped_bases]
        for cls in own:
            lines += [f"%kelvo_sequence_iterators(std::shared_ptr<{cls.qualified}>)",
                      f"%template({names.binding_vector(cls.qualified)}) {vector_type(cls.qualified)};"]
        elements = self.foreign_lists()
        if elements:
            lines += ["// Lists of other bundles' classes: converted from Python sequences, no Python class."]
            lines += [f"%template() {vector_type(element)};" for element in elements]

        lines += ["", "// The classes, bases first."]
        lines += [f'%include "{names.header_path(cls.qualified)}"' for cls in own]
        return "\n".join(lines) + "\n"


def vector_type(qualified):
    return f"std::vector<std::shared_ptr<{qualified}> >"
