"""Writes a bundle's SWIG class list, which the bundle's Python module interface %includes after
the shared interface (bindings/common/kelvo.i) and bindings/common/bundle.i.

The list names every type the module's functions reach, so that the module's table knows each
class with its casts to every base and to the root, as every module must for objects made by
another module to be accepted:
  - %kelvo_shared_class (%shared_ptr, the class's cast from the root's shared reference and the
    deleters of opaque references and lists) for every class of every chain the bundle's classes
    reach (their own chains and those of their field, parameter and result classes), the root
    first and bases before classes;
  - %kelvo_shared_cast (%shared_ptr, the cast and the deleter of opaque references) for every other
    class of the bundles it imports, so that an object of one that the module hands out (a routed
    real input signal) comes out under its own class, not under a base that the module reaches;
  - %import of the class lists of the other bundles it reaches: their classes and lists are known
    under their binding names (a list of another bundle's classes converts from Python sequences
    and is documented as "Physics_System_Vector"), not wrapped;
  - one %rename per class of the bundle (its binding class name) and one %template per list of it
    (its binding vector name), after the typemaps that keep its iterators sound;
  - %include of the bundle's headers, bases first;
  - the binding names of every class it knows, which the module's initialisation writes into the
    functions' documentation (signatures and parameters, the constructors' in the proxy module
    too) in place of the native shared-reference types.
"""

from . import names


def files(index, bundle, banner):
    return {names.swig_file(bundle.name): SwigWriter(index, bundle, banner).class_list()}


class SwigWriter:
    def __init__(self, index, bundle, banner):
        self.index = index
        self.bundle = bundle
        self.banner = banner

    def depth_then_name(self, cls):
        return len(self.index.chain(cls)), cls.qualified

    def ordered(self, classes):
        """Bases before the classes that derive from them."""
        return sorted(classes, key=self.depth_then_name)

    def reached(self, bundle):
        """Every class whose shared pointer a bundle's functions reach: the bundle's classes, the
        classes of their fields, parameters and results, and the chains of all of them."""
        reached = {}
        for cls in bundle.classes:
            for name in [cls.qualified] + sorted(self.index.referenced_classes(cls)):
                for link in self.index.chain(self.index.classes[name]):
                    reached[link.qualified] = link
        return self.ordered(reached.values())

    def imported_bundles(self, bundle):
        """The other bundles whose class lists a bundle's list imports, and those they import."""
        imported, pending = set(), [bundle]
        while pending:
            for cls in self.reached(pending.pop()):
                if cls.bundle != bundle.name and cls.bundle not in imported:
                    imported.add(cls.bundle)
                    pending.append(self.index.bundles[cls.bundle])
        return sorted(imported)

    def class_list(self):
        own = self.ordered(self.bundle.classes)
        reached = self.reached(self.bundle)
        imported = self.imported_bundles(self.bundle)
        direct = sorted({cls.bundle for cls in reached} - {self.bundle.name})
        # The module's table knows every class of the imported lists, so its wrapper needs them all.
        known = {cls.qualified: cls for cls in reached}
        for name in imported:
            known.update((cls.qualified, cls) for cls in self.index.bundles[name].classes)
        lines = [self.banner,
                 f"// The {self.bundle.name} classes of a Python module; %include after bundle.i.", "",
                 "%{"]
        lines += [f'#include "{names.header_path(cls.qualified)}"' for cls in self.ordered(known.values())]
        lines += ["%}", "",
                  "// Shared references to every class of every chain the module reaches, the root first,",
                  "// each made from the root's by the class's own cast.",
                  f"%kelvo_shared_class({names.ROOT_CLASS})"]
        lines += [f"%kelvo_shared_class({cls.qualified})" for cls in reached]
        reached_names = {cls.qualified for cls in reached}
        carried = [cls for cls in self.ordered(known.values()) if cls.qualified not in reached_names]
        if carried:
            lines += ["", "// The other classes of the bundles the module carries, made by their own casts too: their",
                      "// objects come out under their own classes, not under a base named above."]
            lines += [f"%kelvo_shared_cast({cls.qualified})" for cls in carried]
        if direct:
            lines += ["", "// Other bundles whose classes these derive from or hold: known, not wrapped."]
            lines += [f'%import "{names.swig_file(bundle)}"' for bundle in direct]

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

        lines += ["", "// The classes, bases first."]
        lines += [f'%include "{names.header_path(cls.qualified)}"' for cls in own]

        # The core module keeps plain names: the root is "Object" there.
        named = [(cls.qualified, names.binding_class(cls.qualified)) for cls in self.ordered(known.values())]
        named.append((names.ROOT_CLASS, names.short_name(names.ROOT_CLASS)))
        lines += ["", "// Each function's signature names every class it reaches by the class's Python name.",
                  "%init %{", "  kelvo_nameInSignatures(d, SwigMethods, SwigMethods_proxydocs, {"]
        lines += [f'      {{"{qualified}", "{binding}"}},' for qualified, binding in named]
        lines += ["  });", "%}", "%kelvo_name_constructors"]
        return "\n".join(lines) + "\n"


def vector_type(qualified):
    return f"std::vector<std::shared_ptr<{qualified}> >"
