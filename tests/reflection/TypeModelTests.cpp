// Descriptions: completion order, recursion, names, assignability, value
// operations chosen per type, method thunks and attributes.

#include <string.h>
#include <limits>
#include "ReflectionFixtures.h"
#include "KEngine/FunctionAttributes/FunctionAttributes.h"
#include "KEngine/Math/MathReflection.h"

namespace
{
    class MarkerAttribute : public ClassAttribute
    {
        KE_REFLECTED_OBJECT()
    };

    class OtherMarkerAttribute : public MarkerAttribute
    {
        KE_REFLECTED_OBJECT()
    };

    ReflectedTypeBase* MarkerAttribute::TypeOf()
    {
        static ReflectedTypeBase* staticType = nullptr;
        return ReflectUtils::DescribeType<MarkerAttribute>(staticType, "MarkerAttribute", [](ReflectedTypeBase*) {});
    }

    ReflectedTypeBase* OtherMarkerAttribute::TypeOf()
    {
        static ReflectedTypeBase* staticType = nullptr;
        return ReflectUtils::DescribeType<OtherMarkerAttribute>(staticType, "OtherMarkerAttribute", [](ReflectedTypeBase* type) {
            ReflectUtils::SetParentType<OtherMarkerAttribute, MarkerAttribute>(type);
        });
    }

    class Shape : public Object
    {
        KE_REFLECTED_OBJECT()
        float size = 1.0f;
        virtual float Area() const { return size; }
        virtual float Scaled(const float& factor) const = 0;
    };

    class Square : public Shape
    {
        KE_REFLECTED_OBJECT()
        ke::string label;
        float Area() const override { return size * size; }
        float Scaled(const float& factor) const override { return Area() * factor; }
        tinystl::shared_ptr<Node> MakeNode(int value) const
        {
            auto node = tinystl::make_shared<Node>();
            node->value = value;
            return node;
        }
        const ke::string& Label() const { return label; }
    };

    ReflectedTypeBase* Shape::TypeOf()
    {
        static ReflectedTypeBase* staticType = nullptr;
        return ReflectUtils::DescribeType<Shape>(staticType, "Shape", [](ReflectedTypeBase* type) {
            type->AddAttribute<OtherMarkerAttribute>();
            ReflectUtils::AddVar(type, "size", &Shape::size);
            ReflectUtils::AddMethod(type, GenerateMethodBinding("Area", types<float, Shape>{}, &Shape::Area));
            ReflectUtils::AddMethod(type, GenerateMethodBinding("Scaled", types<float, Shape, const float&>{}, &Shape::Scaled, "factor"));
        });
    }

    ReflectedTypeBase* Square::TypeOf()
    {
        static ReflectedTypeBase* staticType = nullptr;
        return ReflectUtils::DescribeType<Square>(staticType, "Square", [](ReflectedTypeBase* type) {
            ReflectUtils::SetParentType<Square, Shape>(type);
            type->AddAttribute<MarkerAttribute>();
            ReflectUtils::AddVar(type, "label", &Square::label);
            ReflectUtils::AddMethod(type, GenerateMethodBinding("MakeNode", types<tinystl::shared_ptr<Node>, Square, int>{}, &Square::MakeNode));
            ReflectUtils::AddMethod(type, GenerateMethodBinding("Label", types<const ke::string&, Square>{}, &Square::Label));
        });
    }

    // Mutually recursive through a vector of references and a reference.
    class TreeA : public Object
    {
        KE_REFLECTED_OBJECT()
        ke::vector<tinystl::shared_ptr<TreeA>> kids;
        tinystl::shared_ptr<TreeA> parent;
        ke::vector<ke::vector<tinystl::shared_ptr<TreeA>>> layers;
    };

    class TreeB : public Object
    {
        KE_REFLECTED_OBJECT()
        ke::vector<tinystl::shared_ptr<TreeB>> kids;
    };

    ReflectedTypeBase* TreeA::TypeOf()
    {
        static ReflectedTypeBase* staticType = nullptr;
        return ReflectUtils::DescribeType<TreeA>(staticType, "TreeA", [](ReflectedTypeBase* type) {
            ReflectUtils::AddVar(type, "kids", &TreeA::kids);
            ReflectUtils::AddVar(type, "parent", &TreeA::parent);
            ReflectUtils::AddVar(type, "layers", &TreeA::layers);
        });
    }

    ReflectedTypeBase* TreeB::TypeOf()
    {
        static ReflectedTypeBase* staticType = nullptr;
        return ReflectUtils::DescribeType<TreeB>(staticType, "TreeB", [](ReflectedTypeBase* type) {
            ReflectUtils::AddVar(type, "kids", &TreeB::kids);
        });
    }

    // Counts its lives.
    struct Tracked
    {
        static int alive;
        static int destroyed;
        int payload = 7;
        Tracked() { ++alive; }
        Tracked(const Tracked& other) : payload(other.payload) { ++alive; }
        Tracked& operator=(const Tracked&) = default;
        ~Tracked()
        {
            --alive;
            ++destroyed;
        }
        static ReflectedTypeBase* TypeOf()
        {
            static ReflectedTypeBase* staticType = nullptr;
            return ReflectUtils::DescribeType<Tracked>(staticType, "Tracked", [](ReflectedTypeBase*) {});
        }
    };
    int Tracked::alive = 0;
    int Tracked::destroyed = 0;

    struct PlainRecord
    {
        int x;
        float y;
        static ReflectedTypeBase* TypeOf()
        {
            static ReflectedTypeBase* staticType = nullptr;
            return ReflectUtils::DescribeType<PlainRecord>(staticType, "PlainRecord", [](ReflectedTypeBase*) {});
        }
    };

    struct NoCopy
    {
        int x = 3;
        NoCopy() = default;
        NoCopy& operator=(const NoCopy&) = delete;
        static ReflectedTypeBase* TypeOf()
        {
            static ReflectedTypeBase* staticType = nullptr;
            return ReflectUtils::DescribeType<NoCopy>(staticType, "NoCopy", [](ReflectedTypeBase*) {});
        }
    };

    class SharedSelf : public Object, public tinystl::enable_shared_from_this<SharedSelf>
    {
        KE_REFLECTED_OBJECT()
    };

    ReflectedTypeBase* SharedSelf::TypeOf()
    {
        static ReflectedTypeBase* staticType = nullptr;
        return ReflectUtils::DescribeType<SharedSelf>(staticType, "SharedSelf", [](ReflectedTypeBase*) {});
    }

    struct Interface
    {
        virtual ~Interface() = default;
        virtual void Run() {}
    };

    class ObjectSecond : public Interface, public Object
    {
        KE_REFLECTED_OBJECT()
    };

    ReflectedTypeBase* ObjectSecond::TypeOf()
    {
        static ReflectedTypeBase* staticType = nullptr;
        return ReflectUtils::DescribeType<ObjectSecond>(staticType, "ObjectSecond", [](ReflectedTypeBase*) {});
    }

    float LerpFree(const float& a, const float& b, float t)
    {
        return a + (b - a) * t;
    }

    class OwnsInt : public Object
    {
        KE_REFLECTED_OBJECT()
        int count = 0;
        tinystl::shared_ptr<Node> single;
    };

    ReflectedTypeBase* OwnsInt::TypeOf()
    {
        static ReflectedTypeBase* staticType = nullptr;
        return ReflectUtils::DescribeType<OwnsInt>(staticType, "OwnsInt", [](ReflectedTypeBase* type) {
            ReflectUtils::AddVar(type, "count", &OwnsInt::count).AddAttribute<OwnedObjectFieldAttribute>();
            ReflectUtils::AddVar(type, "single", &OwnsInt::single).AddAttribute<DependOnObjectFieldAttribute>();
        });
    }

    std::vector<std::string> FieldNames(const ReflectedTypeBase* type)
    {
        std::vector<std::string> names;
        for (const ReflectedField& field : type->fields)
            names.push_back(field.name.c_str());
        return names;
    }

    std::vector<std::string> MethodNames(const ReflectedTypeBase* type)
    {
        std::vector<std::string> names;
        for (const ReflectedMethod& method : type->methods)
            names.push_back(method.name);
        return names;
    }
}

TEST_CASE("Completion puts own fields, attributes and methods before inherited ones", "[reflection]")
{
    ReflectedTypeBase* square = Square::TypeOf();
    REQUIRE(Square::TypeOf() == square);
    CHECK(square->GetParentType() == Shape::TypeOf());
    CHECK(Shape::TypeOf()->GetParentType() == Object::TypeOf());
    CHECK(square->IsInitialized());

    CHECK(FieldNames(square) == std::vector<std::string>{"label", "size"});
    CHECK(MethodNames(square) == std::vector<std::string>{"MakeNode", "Label", "Area", "Scaled"});
    REQUIRE(square->attributes.size() == 2);
    CHECK(square->attributes[0]->GetType() == MarkerAttribute::TypeOf());
    CHECK(square->attributes[1]->GetType() == OtherMarkerAttribute::TypeOf());
    // The inherited method shares the parent's argument array.
    CHECK(square->methods[3].args == Shape::TypeOf()->methods[1].args);

    ReflectUtils::EnsureInited(square);
    CHECK(square->fields.size() == 2);
    CHECK(square->methods.size() == 4);

    CHECK(FieldNames(FixtureDerived::TypeOf()) == std::vector<std::string>{"c", "a", "b"});
    CHECK(FixtureDerived::TypeOf()->GetParentType() == FixtureBase::TypeOf());
    CHECK(TestInh::TypeOf()->GetParentType() == Test::TypeOf());
    CHECK(TestInh::TypeOf()->SizeOf() == 1);
    CHECK(TestInh::TypeOf()->fields.empty());
}

TEST_CASE("FindAttribute matches the exact attribute type only", "[reflection]")
{
    CHECK(Square::TypeOf()->FindAttribute(MarkerAttribute::TypeOf()) == Square::TypeOf()->attributes[0]);
    CHECK(Shape::TypeOf()->FindAttribute(MarkerAttribute::TypeOf()) == nullptr);
    CHECK(Shape::TypeOf()->FindAttribute(OtherMarkerAttribute::TypeOf()) != nullptr);
}

TEST_CASE("Recursive reference and vector descriptions resolve to one description", "[reflection]")
{
    // Vector first: its element's TypeOf() asks for the same vector again.
    ReflectedTypeBase* vectorOfB = GetReflectedType<ke::vector<tinystl::shared_ptr<TreeB>>>();
    CHECK(TreeB::TypeOf()->fields[0].type == vectorOfB);
    CHECK(std::string(vectorOfB->GetName()) == "vector<shared_ptr<TreeB>>");
    CHECK(vectorOfB->IsKeVector());
    CHECK(vectorOfB->IsInitialized());
    REQUIRE(vectorOfB->methods.size() == 1);
    CHECK(std::string(vectorOfB->methods[0].name) == "size");

    // Class first.
    ReflectedTypeBase* treeA = TreeA::TypeOf();
    ReflectedTypeBase* reference = GetReflectedType<tinystl::shared_ptr<TreeA>>();
    CHECK(treeA->fields[1].type == reference);
    CHECK(std::string(reference->GetName()) == "shared_ptr<TreeA>");
    CHECK(static_cast<ReflectedTypeSharedPtrBase*>(reference)->GetElementType() == treeA);
    CHECK(std::string(treeA->fields[0].type->GetName()) == "vector<shared_ptr<TreeA>>");
    CHECK(std::string(treeA->fields[2].type->GetName()) == "vector<vector<shared_ptr<TreeA>>>");
    CHECK(ReflectUtils::MakeVectorTypeName(reference) == ke::string("vector<shared_ptr<TreeA>>"));
}

TEST_CASE("IsAssignable peels matching references, then walks parents", "[reflection]")
{
    ReflectedTypeBase* objectRef = GetReflectedType<tinystl::shared_ptr<Object>>();
    ReflectedTypeBase* shapeRef = GetReflectedType<tinystl::shared_ptr<Shape>>();
    ReflectedTypeBase* squareRef = GetReflectedType<tinystl::shared_ptr<Square>>();
    ReflectedTypeBase* nestedObject = GetReflectedType<tinystl::shared_ptr<tinystl::shared_ptr<Object>>>();
    ReflectedTypeBase* nestedSquare = GetReflectedType<tinystl::shared_ptr<tinystl::shared_ptr<Square>>>();
    struct Row
    {
        ReflectedTypeBase* to;
        ReflectedTypeBase* from;
        bool expected;
    };
    const Row rows[] = {
        {objectRef, squareRef, true},   {shapeRef, squareRef, true},     {squareRef, shapeRef, false},
        {squareRef, squareRef, true},   {objectRef, Object::TypeOf(), false}, {Shape::TypeOf(), Square::TypeOf(), true},
        {Square::TypeOf(), Shape::TypeOf(), false}, {nestedObject, nestedSquare, true}, {nestedSquare, nestedObject, false},
        {objectRef, nestedSquare, false}, {objectRef, nullptr, false},
        {GetReflectedType<int>(), GetReflectedType<int>(), true}, {GetReflectedType<int>(), GetReflectedType<float>(), false},
    };
    for (const Row& row : rows)
    {
        INFO((row.to ? row.to->GetName() : "null") << " <- " << (row.from ? row.from->GetName() : "null"));
        CHECK(ReflectedTypeBase::IsAssignable(row.to, row.from) == row.expected);
    }
}

TEST_CASE("Primitive descriptions carry the width names", "[reflection]")
{
    struct Row
    {
        ReflectedTypeBase* type;
        const char* name;
        size_t size;
    };
    const Row rows[] = {
        {GetReflectedType<bool>(), "bool", 1},         {GetReflectedType<int>(), "int32_t", 4},
        {GetReflectedType<unsigned>(), "uint32_t", 4}, {GetReflectedType<int64_t>(), "int64_t", 8},
        {GetReflectedType<uint64_t>(), "uint64_t", 8}, {GetReflectedType<long long>(), "int64_t", 8},
        {GetReflectedType<float>(), "float", 4},       {GetReflectedType<double>(), "double", 8},
        {GetReflectedType<ke::string>(), "string", sizeof(ke::string)},
        {GetReflectedType<ke::string_view>(), "string_view", sizeof(ke::string_view)},
        {GetReflectedType<void>(), "void", 0},
        {GetReflectedTypeOfReflectedTypeBase(), "ReflectedTypeBase", sizeof(ReflectedTypeBase)},
    };
    for (const Row& row : rows)
    {
        INFO(row.name);
        CHECK(std::string(row.type->GetName()) == row.name);
        CHECK(row.type->SizeOf() == row.size);
        CHECK(row.type->GetParentType() == nullptr);
        CHECK(row.type->IsTriviallyDestructable() == (row.size == 0));
    }
}

TEST_CASE("Value operations follow what each type can do", "[reflection]")
{
    alignas(16) unsigned char storage[64];

    SECTION("Construct default-initialises: plain bytes stay, constructors run")
    {
        memset(storage, 0xCD, sizeof(storage));
        GetReflectedType<int>()->Construct(storage);
        CHECK(storage[0] == 0xCD);
        PlainRecord::TypeOf()->Construct(storage);
        CHECK(storage[0] == 0xCD);

        memset(storage, 0xCD, sizeof(storage));
        GetReflectedType<ke::Vector3>()->Construct(storage);
        const ke::Vector3* v = reinterpret_cast<ke::Vector3*>(storage);
        CHECK((v->x == 0 && v->y == 0 && v->z == 0));

        memset(storage, 0xFF, sizeof(storage));
        GetReflectedType<Color>()->Construct(storage);
        CHECK(reinterpret_cast<Color*>(storage)->a == 0.0f);

        memset(storage, 0xCD, sizeof(storage));
        ReflectedTypeBase* stringType = GetReflectedType<ke::string>();
        stringType->Construct(storage);
        CHECK(reinterpret_cast<ke::string*>(storage)->empty());
        stringType->Destruct(storage);
    }

    SECTION("CopyAssign copies records and strings, never objects or non-assignable types")
    {
        FixtureBase source;
        source.a = 11;
        FixtureBase target;
        FixtureBase::TypeOf()->CopyAssign(&target, &source);
        CHECK(target.a == 11);

        ke::string text("a text longer than the inline buffer");
        ke::string copy;
        GetReflectedType<ke::string>()->CopyAssign(&copy, &text);
        CHECK(copy == text);
        CHECK(copy.c_str() != text.c_str());

        Node nodeSource;
        nodeSource.value = 5;
        Node nodeTarget;
        Node::TypeOf()->CopyAssign(&nodeTarget, &nodeSource);
        CHECK(nodeTarget.value == 0);

        NoCopy noCopySource;
        noCopySource.x = 9;
        NoCopy noCopyTarget;
        NoCopy::TypeOf()->CopyAssign(&noCopyTarget, &noCopySource);
        CHECK(noCopyTarget.x == 3);
    }

    SECTION("MakeShared value-initialises; abstract classes give nothing")
    {
        tinystl::shared_ptr<void> record = PlainRecord::TypeOf()->MakeShared();
        REQUIRE(record);
        CHECK(static_cast<PlainRecord*>(record.get())->x == 0);
        CHECK(record.use_count() == 1);

        CHECK(!Shape::TypeOf()->MakeShared());
        CHECK(!GetReflectedTypeOfReflectedTypeBase()->MakeShared());
        CHECK(!Shape::TypeOf()->CanConstruct());
        CHECK(Square::TypeOf()->CanConstruct());

        CaptureSink sink;
        CHECK(!ObjectSecond::TypeOf()->MakeShared());
        CHECK(sink.Count(LogLevel::Error, "'ObjectSecond' cannot be created by type: Object is not its first base") == 1);

        tinystl::shared_ptr<void> self = SharedSelf::TypeOf()->MakeShared();
        auto typed = tinystl::reinterpret_pointer_cast<SharedSelf>(self);
        tinystl::shared_ptr<SharedSelf> fromThis = typed->shared_from_this();
        CHECK(fromThis.get() == typed.get());
        CHECK(self.use_count() == 3);
    }

    SECTION("A value made by the default MakeShared is destructed once")
    {
        Tracked::destroyed = 0;
        {
            tinystl::shared_ptr<void> value = Tracked::TypeOf()->ReflectedTypeBase::MakeShared();
            CHECK(Tracked::alive == 1);
        }
        CHECK(Tracked::alive == 0);
        CHECK(Tracked::destroyed == 1);

        void* raw = Tracked::TypeOf()->New();
        CHECK(Tracked::alive == 1);
        Tracked::TypeOf()->Delete(raw);
        CHECK(Tracked::alive == 0);
    }

    SECTION("Destruct through Object's description runs the most derived destructor")
    {
        Tracked::destroyed = 0;
        struct HoldsTracked : Object
        {
            Tracked tracked;
        };
        void* object = new HoldsTracked();
        Object::TypeOf()->Destruct(object);
        ::operator delete(object);
        CHECK(Tracked::destroyed == 1);
    }
}

TEST_CASE("Method thunks call with the bound signature", "[reflection]")
{
    Square square;
    square.size = 3.0f;
    square.label = "square label";
    ReflectedTypeBase* shapeType = Shape::TypeOf();

    float result = 0;
    shapeType->methods[0].Invoke(&square, &result, nullptr);
    CHECK(result == 9.0f);  // the override runs through the base's binding

    float factor = 2.0f;
    void* scaledArgs[] = {&factor};
    shapeType->methods[1].Invoke(&square, &result, scaledArgs);
    CHECK(result == 18.0f);

    const ReflectedMethod lerp = GenerateMethodBinding("Lerp", types<float, void, const float&, const float&, float>{}, &LerpFree, "a", "b", "t");
    float a = 1, b = 3, t = 0.5f;
    void* lerpArgs[] = {&a, &b, &t};
    lerp.Invoke(nullptr, &result, lerpArgs);
    CHECK(result == 2.0f);

    int value = 12;
    void* nodeArgs[] = {&value};
    tinystl::shared_ptr<Node> made;
    Square::TypeOf()->methods[0].Invoke(&square, &made, nodeArgs);
    REQUIRE(made);
    CHECK(made->value == 12);
    CHECK(made.use_count() == 1);

    ke::string label;
    Square::TypeOf()->methods[1].Invoke(&square, &label, nullptr);
    CHECK(label == ke::string("square label"));
    CHECK(Square::TypeOf()->methods[1].returnType == GetReflectedType<ke::string>());

    const ReflectedTypeBase* vectorType = GetReflectedType<ke::vector<int>>();
    ke::vector<int> numbers(5, 1);
    int count = -1;
    vectorType->methods[0].Invoke(&numbers, &count, nullptr);
    CHECK(count == 5);

    struct Row
    {
        ke::string text;
        const char* expected;
    };
    const Row rows[] = {
        {lerp.ToString(), "float void::Lerp (floata, floatb, floatt)"},
        {shapeType->methods[0].ToString(), "float Shape::Area ()"},
        {Square::TypeOf()->methods[0].ToString(), "shared_ptr<Node> Square::MakeNode (int32_t)"},
        {GenerateMethodBinding("Mix", types<float, void, const float&, const float&, float>{}, &LerpFree, "x").ToString(),
         "float void::Mix (floatx, floatx, floatx)"},
        {vectorType->methods[0].ToString(), "int32_t vector<int32_t>::size ()"},
    };
    for (const Row& row : rows)
        CHECK(std::string(row.text.c_str()) == row.expected);
}

TEST_CASE("Field attributes act when attached and are inherited with the field", "[reflection]")
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        FloatFieldRangeAttribute range;
        float min;
        float max;
        bool slider;
    };
    const Row rows[] = {
        {FloatFieldRangeAttribute::Range(0, 10, true), 0, 10, true},
        {FloatFieldRangeAttribute::Range(0, inf, true), 0, inf, false},
        {FloatFieldRangeAttribute::Range(-inf, 1, true), -inf, 1, false},
        {FloatFieldRangeAttribute::Range(0, 10, false), 0, 10, false},
        {FloatFieldRangeAttribute::Min(2), 2, inf, false},
        {FloatFieldRangeAttribute::Max(2), -inf, 2, false},
        {FloatFieldRangeAttribute::Unclamped(), -inf, inf, false},
        {FloatFieldRangeAttribute(), -inf, inf, false},
    };
    for (const Row& row : rows)
    {
        CHECK(row.range.GetMin() == row.min);
        CHECK(row.range.GetMax() == row.max);
        CHECK(row.range.GetUseSlider() == row.slider);
    }

    ReflectedType<FixtureBase> owner("AttributeOwner");
    ReflectedField& field = ReflectUtils::AddField(&owner, GetReflectedType<float>(), "x", 0);
    field.AddAttribute<FloatFieldRangeAttribute>(FloatFieldRangeAttribute::Min(0));
    CHECK((!field.isOwningObject && !field.isDependOnObject));
    field.AddAttribute<OwnedObjectFieldAttribute>();
    CHECK((field.isOwningObject && !field.isDependOnObject));

    const ReflectedField& own = Node::TypeOf()->fields[1];
    CHECK(own.isOwningObject);
    struct DerivedNode : Node
    {
    };
    ReflectedType<DerivedNode> derived("DerivedNode");
    derived.__parentType__ = Node::TypeOf();
    ReflectUtils::EnsureInited(&derived);
    CHECK(derived.fields[1].isOwningObject);
    CHECK(derived.fields[1].attributes[0] == own.attributes[0]);

    CHECK(std::string(EditorButtonAttribute::TypeOf()->GetParentType()->GetName()) == "FunctionAttribute");
    CHECK(OwnedObjectFieldAttribute::TypeOf()->GetParentType() == Object::TypeOf());
}

TEST_CASE("Owned and depended-on objects are collected from their fields", "[reflection]")
{
    auto root = tinystl::make_shared<Node>();
    auto first = tinystl::make_shared<Node>();
    auto second = tinystl::make_shared<Node>();
    root->children.push_back(first);
    root->children.push_back(tinystl::shared_ptr<Node>());
    root->children.push_back(second);
    root->link = first;

    ke::vector<tinystl::shared_ptr<Object>> owned;
    ReflectUtils::GetChildObjects(root, owned);
    REQUIRE(owned.size() == 2);
    CHECK(owned[0].get() == first.get());
    CHECK(owned[1].get() == second.get());

    owned.clear();
    ReflectUtils::GetChildObjects(tinystl::shared_ptr<Object>(), owned);
    CHECK(owned.empty());

    CaptureSink sink;
    auto intOwner = tinystl::make_shared<OwnsInt>();
    intOwner->single = first;
    ReflectUtils::GetChildObjects(intOwner, owned);
    CHECK(owned.empty());
    CHECK(sink.Count(LogLevel::Error, "Unknown type") == 1);
    ReflectUtils::GetDependOnObjects(intOwner, owned);
    REQUIRE(owned.size() == 1);
    CHECK(owned[0].get() == first.get());
}
