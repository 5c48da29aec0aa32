// The math types side by side with glm on the same inputs. glm is used here only.
#include "TestSupport.h"

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/random.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "KEngine/KMath.h"

namespace
{
    // The benchmark names spell out x256, so they have to change together with this count.
    constexpr int kCount = 256;

    // The vectors run in pairs: entry i on the glm side holds the same value as entry i on the
    // engine side, so both libraries do the same work.
    struct Inputs
    {
        std::vector<ke::Matrix4> matrices;
        std::vector<glm::mat4> glmMatrices;
        std::vector<ke::Quaternion> rotations;
        std::vector<glm::quat> glmRotations;
        std::vector<ke::Vector3> points;
        std::vector<glm::vec3> glmPoints;
    };

    Inputs MakeInputs()
    {
        Inputs in;
        // Seeding before the first draw gives the same inputs on every run, which keeps timings
        // comparable.
        Random::SetSeed(1);
        for (int i = 0; i < kCount; ++i)
        {
            const ke::Vector3 angles = Random::InsideUnitSphere() * 3.0f;
            const ke::Quaternion q = ke::Quaternion::FromEulerAngles(angles);
            const ke::Vector3 p = Random::InsideUnitSphere() * 10.0f;
            // The x scale cycles through 1, 2 and 3. With 2 and 0.5 on the other axes the
            // determinant is 1, 2 or 3, so each matrix can be inverted.
            const ke::Matrix4 m = ke::Matrix4::Transform(p, q.ToMatrix(), {1.0f + float(i % 3), 2.0f, 0.5f});
            in.matrices.push_back(m);
            // Both libraries store matrices column by column, so the raw floats carry over without
            // a transpose.
            in.glmMatrices.push_back(glm::make_mat4(m.Data()));
            in.rotations.push_back(q);
            // The glm constructor is given w first, unlike the engine's x, y, z, w order.
            in.glmRotations.push_back(glm::quat(q.w, q.x, q.y, q.z));
            in.points.push_back(p);
            in.glmPoints.push_back(glm::vec3(p.x, p.y, p.z));
        }
        return in;
    }
} // namespace

// Catch leaves tests with the !benchmark tag out of a normal run; they have to be selected
// explicitly.
TEST_CASE("Math types against glm", "[!benchmark][math]")
{
    const Inputs in = MakeInputs();
    // The outputs get their full size here, so the timed loops write in place and never allocate.
    std::vector<ke::Matrix4> matrices(kCount);
    std::vector<glm::mat4> glmMatrices(kCount);
    std::vector<ke::Quaternion> rotations(kCount);
    std::vector<glm::quat> glmRotations(kCount);
    std::vector<ke::Vector3> points(kCount);
    std::vector<glm::vec3> glmPoints(kCount);

    KELMIR_BENCHMARK("Matrix4 multiply x256")
    {
        for (int i = 0; i < kCount; ++i)
        {
            // The modulo pairs the last entry, 255, with entry 0 instead of reading past the end.
            matrices[i] = in.matrices[i] * in.matrices[(i + 1) % kCount];
        }
        // Returning a result keeps the compiler from dropping the loop as unused work. Element 5
        // is column 1, row 1, the same one the glm version returns.
        return matrices[7](5);
    };
    KELMIR_BENCHMARK("glm mat4 multiply x256")
    {
        for (int i = 0; i < kCount; ++i)
        {
            glmMatrices[i] = in.glmMatrices[i] * in.glmMatrices[(i + 1) % kCount];
        }
        return glmMatrices[7][1][1];
    };
    KELMIR_BENCHMARK("Matrix4 inverse x256")
    {
        for (int i = 0; i < kCount; ++i)
        {
            matrices[i] = in.matrices[i].Inverse();
        }
        return matrices[7](5);
    };
    KELMIR_BENCHMARK("glm mat4 inverse x256")
    {
        for (int i = 0; i < kCount; ++i)
        {
            glmMatrices[i] = glm::inverse(in.glmMatrices[i]);
        }
        return glmMatrices[7][1][1];
    };
    KELMIR_BENCHMARK("Quaternion multiply x256")
    {
        for (int i = 0; i < kCount; ++i)
        {
            rotations[i] = in.rotations[i] * in.rotations[(i + 1) % kCount];
        }
        return rotations[7].w;
    };
    KELMIR_BENCHMARK("glm quat multiply x256")
    {
        for (int i = 0; i < kCount; ++i)
        {
            glmRotations[i] = in.glmRotations[i] * in.glmRotations[(i + 1) % kCount];
        }
        return glmRotations[7].w;
    };
    KELMIR_BENCHMARK("Quaternion rotate vector x256")
    {
        for (int i = 0; i < kCount; ++i)
        {
            // Results go to a separate vector, so each repetition rotates the same inputs.
            points[i] = in.rotations[i] * in.points[i];
        }
        return points[7].x;
    };
    KELMIR_BENCHMARK("glm quat rotate vec3 x256")
    {
        for (int i = 0; i < kCount; ++i)
        {
            glmPoints[i] = in.glmRotations[i] * in.glmPoints[i];
        }
        return glmPoints[7].x;
    };
    KELMIR_BENCHMARK("Random::Range float x256")
    {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i)
        {
            // Summing uses every draw, so none can be optimised away; the glm loop adds up its
            // draws in the same way.
            sum += Random::Range(0.0f, 1.0f);
        }
        return sum;
    };
    KELMIR_BENCHMARK("glm linearRand float x256")
    {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i)
        {
            sum += glm::linearRand(0.0f, 1.0f);
        }
        return sum;
    };
}
