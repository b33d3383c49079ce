// The dynamic protocol of every registered class, driven by the input: objects from every
// factory, then getDynamic, setDynamic, callDynamic, typed reads, listings and initialisation
// with values of any kind, static methods and operators with any arguments.
//
// The input never makes a cycle of objects of its own (nothing could free one): an object only
// receives objects made after it, and objects that calls and reads hand back are only read,
// called without object arguments and initialised.

#include <exception>

#include "FuzzSupport.h"

namespace {

using namespace Kelvo::Fuzzing;
using Kelvo::Core::EntryList;
using Kelvo::Core::ObjectList;

struct Session {
    FuzzedDataProvider& input;
    const Kelvo::Core::EvaluatorContext& context;
    std::vector<ObjectPtr> made;     // from factories, in order: made[i] only receives made[j], j > i
    std::vector<ObjectPtr> results;  // handed back by calls and reads

    ObjectPtr make() {
        auto factory = context.lookup(pickFrom(input, kFactoryKeys));
        return factory ? (*factory)() : nullptr;
    }

    // A key the object lists, a method name or any text.
    std::string key(const ObjectPtr& object) {
        switch (input.ConsumeIntegralInRange(0, 3)) {
            case 0: {
                EntryList entries;
                object->extractEntriesTo(entries);
                if (const auto* entry = pickFrom(input, entries)) return entry->first;
                return "";
            }
            case 1: return pickFrom(input, kMethodNames);
            default: return input.ConsumeRandomLengthString(12);
        }
    }

    void step() {
        // The receiver: a made object (with the objects after it as values) or a result (none).
        const bool onResult = input.ConsumeBool() && !results.empty();
        std::vector<ObjectPtr> values;
        ObjectPtr self;
        if (onResult) {
            self = *pickFrom(input, results);
        } else if (!made.empty()) {
            const std::size_t at = input.ConsumeIntegralInRange<std::size_t>(0, made.size() - 1);
            self = made[at];
            values.assign(made.begin() + static_cast<std::ptrdiff_t>(at) + 1, made.end());
        }
        auto keep = [&](const Any& value) {
            if (value.getType() == Kelvo::Core::AnyType::Object && results.size() < 64)
                results.push_back(value.asObject());
        };

        switch (input.ConsumeIntegralInRange(0, 9)) {
            case 0: {
                if (made.size() < 32) made.push_back(make());
                return;
            }
            case 1: {
                keep(context.callStaticMethod(pickFrom(input, kStaticMethodKeys), anyArguments(input, {})));
                return;
            }
            case 2: {
                const char* op = pickFrom(input, kOperatorKeys);
                keep(context.callBinaryOperator(op, anyValue(input, {}), anyValue(input, {})));
                keep(context.callUnaryOperator(op, anyValue(input, {})));
                return;
            }
            default: break;
        }
        if (!self) return;
        switch (input.ConsumeIntegralInRange(0, 6)) {
            case 0: self->setDynamic(key(self), anyValue(input, values)); break;
            case 1: keep(self->getDynamic(key(self))); break;
            case 2: keep(self->callDynamic(key(self), anyArguments(input, values))); break;
            case 3: {
                const std::string name = key(self);
                switch (input.ConsumeIntegralInRange(0, 3)) {
                    case 0: (void)self->get<double>(name); break;
                    case 1: (void)self->get<std::int64_t>(name); break;
                    case 2: (void)self->get<bool>(name); break;
                    default: (void)self->get<std::string>(name); break;
                }
                break;
            }
            case 4: {
                EntryList entries;
                self->extractEntriesTo(entries);
                for (const auto& entry : entries) keep(entry.second);
                break;
            }
            case 5: {
                ObjectList fields;
                self->extractObjectFieldsTo(fields);
                for (const ObjectPtr& field : fields)
                    if (field && results.size() < 64) results.push_back(field);
                break;
            }
            default: self->triggerOnInit(); break;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Session session{input, *allBundles(), {}, {}};
    for (int steps = 0; steps < 64 && input.remaining_bytes() > 0; ++steps) {
        try {
            session.step();
        } catch (const std::exception&) {
            // A refused value or call: the protocol's way to say no.
        }
    }
    return 0;
}
