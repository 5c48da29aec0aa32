// Generic objects: classes built at run time, their "data"/"type" encoding,
// refused field types, alignment and the hand-over of pending references.

#include <kyaml/kyaml.h>
#include "ReflectionFixtures.h"
#include "KEngine/GenericObject.h"
#include "KEngine/Math/MathReflection.h"

namespace
{
    // The pure virtual makes this class impossible to construct, while the registrator below still
    // makes its name known. A document that names it is therefore refused for its construction and
    // not as an unknown type. MalformedInputTests.cpp counts on the same refusal for an
    // "AbstractField$0" entry.
    class AbstractField : public Object
    {
        KE_REFLECTED_OBJECT()
        virtual void Pure() = 0;
    };

    ReflectedTypeBase* AbstractField::TypeOf()
    {
        static ReflectedTypeBase* staticType = nullptr;
        return ReflectUtils::DescribeType<AbstractField>(staticType, "AbstractField", [](ReflectedTypeBase*) {});
    }

    // Runs during static initialization, before a test starts. Without it the name lookup would
    // fail and the warning for 'shape' would say "unknown type" instead of "cannot be
    // constructed".
    static TypeRegistrator abstractFieldRegistrator(AbstractField::TypeOf());

    // A component-like holder of a generic value.
    struct Holder
    {
        GenericObject values;
        static ReflectedTypeBase* TypeOf()
        {
            static ReflectedTypeBase* staticType = nullptr;
            return ReflectUtils::DescribeType<Holder>(staticType, "Holder", [](ReflectedTypeBase* type) {
                ReflectUtils::AddVar(type, "values", &Holder::values);
            });
        }
    };

    // Builds the class field by field in list order, which the alignment test depends on because
    // it addresses fields by index. The pairs are (name, type), while AddGenericField takes the
    // type first.
    GenericObject MakeValue(std::initializer_list<std::pair<const char*, ReflectedTypeBase*>> fields)
    {
        auto genericClass = tinystl::make_shared<ReflectedGenericObject>();
        for (const auto& field : fields)
            genericClass->AddGenericField(field.second, field.first);
        return GenericObject(genericClass);
    }

    // Finds the field by name and applies its offset to the value's storage. The cast is
    // unchecked, so T has to match the type the field was made with. The reference points into
    // value.data and must not be kept across an assignment to the value or another read into it.
    template <class T>
    T& Field(GenericObject& value, const char* name)
    {
        const ReflectedField* field = value.type->FindField(ke::string_view(name));
        // REQUIRE ends the test here when the name is missing, before the null field is
        // dereferenced.
        REQUIRE(field);
        return *static_cast<T*>(field->GetPtr(value.data));
    }

    // Reads over whatever the holder already contains, so a second call acts as a later read of
    // the same value. The tree lives only for this call, while the requests recorded by the handle
    // stay with the caller and point into the holder.
    void ReadInto(Holder& holder, const char* text, AssetLoadingHandle* handle = nullptr)
    {
        kyaml::Tree tree;
        REQUIRE(kyaml::Parse(tree, text));
        SerializationContext reader(tree.Root());
        // Set before Deserialize so that references met during the read are recorded by this
        // handle. Documents without references leave it null.
        reader.databaseHandle = handle;
        Holder::TypeOf()->Deserialize(reader, &holder);
    }
}

TEST_CASE("Generic values round-trip with their field types", "[generic]")
{
    EnsureTypesRegistered();
    Holder holder;
    holder.values = MakeValue({{"a", GetReflectedType<int>()}, {"b", GetReflectedType<float>()}, {"name", GetReflectedType<ke::string>()},
                               {"where", GetReflectedType<ke::Vector3>()}, {"list", GetReflectedType<ke::vector<ke::string>>()}});
    Field<int>(holder.values, "a") = 17;
    Field<float>(holder.values, "b") = 2.5f;
    Field<ke::string>(holder.values, "name") = "a rather long name that lives on the heap";
    Field<ke::Vector3>(holder.values, "where") = ke::Vector3(1, 2, 3);
    Field<ke::vector<ke::string>>(holder.values, "list").push_back(ke::string("first element of the list"));

    SerializationContext writer;
    Holder::TypeOf()->Serialize(writer, &holder);
    const SerializationContext values = static_cast<const SerializationContext&>(writer).Child("values");
    ke::vector<ke::string> keys = values.GetChildrenNames();
    // "data" comes out ahead of "type", although a reader needs "type" first to know which fields
    // exist.
    REQUIRE(keys.size() == 2);
    CHECK(keys[0] == ke::string("data"));
    CHECK(keys[1] == ke::string("type"));
    ke::string typeName;
    values.Child("type").Child("a") >> typeName;
    // The written name is the registered one, so a C++ int appears as int32_t.
    CHECK(typeName == ke::string("int32_t"));
    values.Child("type").Child("where") >> typeName;
    CHECK(typeName == ke::string("Vector3"));

    Holder back;
    {
        // Vector descriptions are not registered by name: such a field is dropped.
        CaptureSink sink;
        ReadInto(back, ToYaml(writer).c_str());
        CHECK(sink.Count(LogLevel::Warning, "GenericObject: field 'list' dropped: unknown type 'vector<string>'") == 1);
    }
    REQUIRE(back.values.type);
    // Reading builds a new class from the names under "type", so the two class pointers differ
    // even where the fields agree.
    CHECK(back.values.type.get() != holder.values.type.get());
    // Five fields were written and 'list' was dropped, which leaves four.
    CHECK(back.values.type->fields.size() == 4);
    CHECK(Field<int>(back.values, "a") == 17);
    CHECK(Field<float>(back.values, "b") == 2.5f);
    CHECK(Field<ke::string>(back.values, "name") == Field<ke::string>(holder.values, "name"));
    CHECK(Field<ke::Vector3>(back.values, "where") == ke::Vector3(1, 2, 3));

    // Copies are independent, each destroyed once.
    GenericObject copy = holder.values;
    // Changes made through the copy must not reach the source: "a" becomes 1 here and stays 17
    // there, and the list goes to 0 elements here and keeps 1 there. The string and the vector own
    // memory, so sharing their bytes between two values would release it twice.
    Field<int>(copy, "a") = 1;
    Field<ke::vector<ke::string>>(copy, "list").clear();
    CHECK(Field<int>(holder.values, "a") == 17);
    CHECK(Field<ke::vector<ke::string>>(holder.values, "list").size() == 1);
    // Assigns over a value that already has storage, so the old fields are destroyed first and the
    // cleared list is back to one element.
    copy = holder.values;
    CHECK(Field<ke::vector<ke::string>>(copy, "list").size() == 1);
    // The cast selects the move constructor. The source is left without a class, and the moved
    // value still has the string.
    GenericObject moved(static_cast<GenericObject&&>(copy));
    CHECK(!copy.type);
    CHECK(Field<ke::string>(moved, "name") == Field<ke::string>(holder.values, "name"));
}

TEST_CASE("Generic field offsets follow their types' alignment", "[generic]")
{
    GenericObject value = MakeValue({{"flag", GetReflectedType<bool>()}, {"number", GetReflectedType<double>()},
                                     {"small", GetReflectedType<bool>()}, {"text", GetReflectedType<ke::string>()}});
    const ke::vector<ReflectedField>& fields = value.type->fields;
    // The flag takes byte 0, and the double needs a multiple of 8, so 1 rounds up to 8. It ends at
    // 16, where the second bool goes, and the text starts at 17 rounded up to the string's
    // alignment.
    CHECK(fields[0].offset == 0);
    CHECK(fields[1].offset == 8);
    CHECK(fields[2].offset == 16);
    // The string's alignment belongs to its library, so the test checks the remainder and not a
    // fixed offset.
    CHECK(fields[3].offset % alignof(ke::string) == 0);
    CHECK(value.type->SizeOf() == fields[3].offset + sizeof(ke::string));

    GenericObject two = MakeValue({{"flag", GetReflectedType<bool>()}, {"number", GetReflectedType<double>()}});
    CHECK(two.type->SizeOf() == 16);
    Field<double>(two, "number") = 0.5;  // aligned access
    CHECK(Field<double>(two, "number") == 0.5);
}

TEST_CASE("Unknown and unconstructible field types are dropped with a warning", "[generic]")
{
    EnsureTypesRegistered();
    CaptureSink sink;
    Holder holder;
    ReadInto(holder,
             "values:\n"
             "  data: {a: 3, lost: 4, c: 5.5, shape: 1}\n"
             "  type: {a: int32_t, lost: NoSuchType, c: float, shape: AbstractField, root: ReflectedTypeBase}\n");
    REQUIRE(holder.values.type);
    // Of the five names under "type", three are refused. The survivors close ranks in document
    // order, so 'c' moves from third place to index 1.
    REQUIRE(holder.values.type->fields.size() == 2);
    CHECK(holder.values.type->fields[1].name == ke::string("c"));
    CHECK(Field<int>(holder.values, "a") == 3);
    // Data is matched by name and not by position, so 'c' still gets 5.5 after 'lost' has gone.
    CHECK(Field<float>(holder.values, "c") == 5.5f);
    CHECK(sink.Count(LogLevel::Warning, "GenericObject: field 'lost' dropped: unknown type 'NoSuchType'") == 1);
    CHECK(sink.Count(LogLevel::Warning, "GenericObject: field 'shape' dropped: type 'AbstractField' cannot be constructed") == 1);
    // The description of descriptions is not registered by name.
    CHECK(sink.Count(LogLevel::Warning, "GenericObject: field 'root' dropped: unknown type 'ReflectedTypeBase'") == 1);
    // One warning per refused field and nothing more: the leftover data for 'lost' and 'shape'
    // adds none, and 'root' is reported although it has no data.
    CHECK(sink.messages.size() == 3);
}

TEST_CASE("Empty generic values write nothing and read back empty", "[generic]")
{
    EnsureTypesRegistered();
    Holder holder;
    SerializationContext writer;
    Holder::TypeOf()->Serialize(writer, &holder);
    const SerializationContext values = static_cast<const SerializationContext&>(writer).Child("values");
    // The key itself is present but has no children, which lets the read below turn a filled value
    // into an empty one.
    CHECK(values.IsDefined());
    CHECK(values.Size() == 0);

    Holder back;
    // Starts with a field, so the checks below show that the read removed it.
    back.values = MakeValue({{"a", GetReflectedType<int>()}});
    ReadInto(back, ToYaml(writer).c_str());
    CHECK(!back.values.type);
    CHECK(back.values.data == nullptr);
    // With no class of its own, the value answers with the static description of GenericObject.
    CHECK(back.values.GetType() == GenericObject::TypeOf());

    Holder noData;
    // "type" alone is enough to create the field.
    ReadInto(noData, "values:\n  type: {a: int32_t}\n");
    REQUIRE(noData.values.type);
    CHECK(noData.values.type->fields.size() == 1);
}

TEST_CASE("Pending references follow a generic value read again", "[generic]")
{
    EnsureTypesRegistered();
    FakeAssetDatabase database;
    Holder holder;
    ReadInto(holder,
             "values:\n  data: {keep: $1, drop: $2, retyped: $3}\n"
             "  type: {keep: shared_ptr<Node>, drop: shared_ptr<Node>, retyped: shared_ptr<Node>}\n",
             &database);
    REQUIRE(database.requests.size() == 3);

    // An instance read over the prototype's value, in the same load.
    ReadInto(holder, "values:\n  data: {}\n  type: {keep: shared_ptr<Node>, retyped: shared_ptr<Object>}\n", &database);
    REQUIRE(database.requests.size() == 3);
    // The field was made as shared_ptr<Node>; the cast to shared_ptr<Object> serves only to
    // compare addresses.
    CHECK(database.requests[0].target == &Field<tinystl::shared_ptr<Object>>(holder.values, "keep"));
    CHECK(database.requests[1].target == nullptr);
    CHECK(database.requests[2].target == nullptr);

    // Without "type" every remaining request into the old storage is dropped.
    ReadInto(holder, "values: {}\n", &database);
    CHECK(database.requests[0].target == nullptr);
    CHECK(!holder.values.type);
}

TEST_CASE("A generic value read again keeps the requests of its new fields", "[generic]")
{
    // Two classes of one size: the new storage may take the old one's address.
    EnsureTypesRegistered();
    FakeAssetDatabase database;
    Holder holder;
    ReadInto(holder, "values:\n  data: {old: $1}\n  type: {old: shared_ptr<Node>, m: Matrix4, n: Matrix4}\n", &database);
    REQUIRE(database.requests.size() == 1);

    // Both classes consist of one shared_ptr and two matrices. Dropping the requests into the old
    // storage must not catch "$2", even if the new storage starts at the same address.
    ReadInto(holder, "values:\n  data: {fresh: $2}\n  type: {fresh: shared_ptr<Node>, m: Matrix4, n: Matrix4}\n", &database);
    REQUIRE(database.requests.size() == 2);
    // 'old' has no field of the same name in the new class, so its request is dropped although
    // 'fresh' has the same type and place.
    CHECK(database.requests[0].target == nullptr);
    CHECK(database.requests[1].text == "$2");
    CHECK(database.requests[1].target == &Field<tinystl::shared_ptr<Object>>(holder.values, "fresh"));
}

TEST_CASE("Generic classes hold references to objects", "[generic]")
{
    auto node = tinystl::make_shared<Node>();
    GenericObject value = MakeValue({{"target", GetReflectedType<tinystl::shared_ptr<Node>>()}});
    Field<tinystl::shared_ptr<Node>>(value, "target") = node;
    {
        GenericObject copy(value);
        // One count each for the local pointer, the value's field and the copy's field.
        CHECK(node.use_count() == 3);
    }
    CHECK(node.use_count() == 2);
    CHECK(Field<tinystl::shared_ptr<Node>>(value, "target").get() == node.get());
    // Assigning an empty value destroys the old field and releases its reference, which leaves
    // only the local pointer.
    value = GenericObject();
    CHECK(node.use_count() == 1);
}
