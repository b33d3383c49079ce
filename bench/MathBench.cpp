// Math bundle: the arithmetic kernels on plain values beside Eigen doing the same operations,
// the public API that returns new shared objects (time and allocations per result), and the
// list statistics over growing lists (complexity).
//
//   ./build/bench/kelvo_math_bench            everything, then the kernel/Eigen time ratios
//   ./build/bench/kelvo_math_bench --benchmark_filter='Kernel|Eigen' --benchmark_repetitions=9
//                                             the ratios of the medians (steadier on a busy machine)

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "TimeKeepingReporter.h"
#include "Math/Kernels.h"
#include "Math/Operators.h"
#include "Math/Utils.h"
#include "kelvo.eval/EvaluatorContext.h"

#include "Math/MathRegistration.h"

namespace {

namespace Plain = Math::Plain;
using EigenMat3 = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;  // the kernels' layout
using EigenMat4 = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>;

// ---- Inputs: the same random values as plain values and as Eigen values ----

constexpr std::size_t batch = 1024;  // operations per benchmark iteration

struct Inputs {
    std::vector<Plain::Vec3> a, b;
    std::vector<Plain::Quat> p, q;
    std::vector<Plain::Mat3> m3;
    std::vector<Plain::Mat4> m4, n4;

    std::vector<Eigen::Vector3d> eigenA, eigenB;
    std::vector<Eigen::Quaterniond> eigenP, eigenQ;
    std::vector<EigenMat3> eigenM3;
    std::vector<EigenMat4> eigenM4, eigenN4;

    // Seed 42 and a fixed draw order give the same inputs on every run and in both programs. Each
    // of the 1024 entries draws, in order, a, b, p, q, the nine cells of m3, then a vector and a
    // quaternion for m4 and again for n4. Reordering any draw changes every value after it.
    Inputs() {
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> draw(-1.0, 1.0);
        // The braced list draws x, y and z left to right, an order the language guarantees for
        // brace initialisation.
        auto vector = [&] { return Plain::Vec3{draw(random), draw(random), draw(random)}; };
        auto quaternion = [&] {
            Plain::Quat value{draw(random), draw(random), draw(random), draw(random)};
            // Normalising makes every entry of p and q a unit quaternion, so rotate, inverse and
            // the matrix conversions compare like for like with Eigen.
            Plain::normalize(value);
            return value;
        };
        // The plain values are drawn first; the Eigen copies below read them by index, so this
        // loop must finish before the next one starts.
        for (std::size_t i = 0; i < batch; ++i) {
            a.push_back(vector());
            b.push_back(vector());
            p.push_back(quaternion());
            q.push_back(quaternion());
            Plain::Mat3 m;
            // m3 cells are independent uniform draws in [-1, 1], so m3 is a general matrix, not a
            // rotation.
            for (double& e : m.e) e = draw(random);
            m3.push_back(m);
            // m4 and n4 are rigid transforms built from a fresh vector and unit quaternion, which
            // the rigidInverse, postMult and preMult rows rely on.
            m4.push_back(Plain::fromVec3Quat(vector(), quaternion()));
            n4.push_back(Plain::fromVec3Quat(vector(), quaternion()));
        }
        // Entry i of every Eigen vector holds exactly the values of entry i of its plain twin, so
        // both sides of a pair see identical inputs.
        for (std::size_t i = 0; i < batch; ++i) {
            eigenA.emplace_back(a[i].x, a[i].y, a[i].z);
            eigenB.emplace_back(b[i].x, b[i].y, b[i].z);
            // Eigen's Quaterniond constructor takes w first, then x, y, z, hence the reordering.
            eigenP.emplace_back(p[i].w, p[i].x, p[i].y, p[i].z);
            eigenQ.emplace_back(q[i].w, q[i].x, q[i].y, q[i].z);
            // A row-major Map copied into the row-major EigenMat3 keeps each cell in place; a
            // column-major target would silently transpose it.
            eigenM3.push_back(Eigen::Map<const EigenMat3>(m3[i].e));
            eigenM4.push_back(Eigen::Map<const EigenMat4>(m4[i].e));
            eigenN4.push_back(Eigen::Map<const EigenMat4>(n4[i].e));
        }
    }
};

// Built once, on the first call, and shared by every benchmark; the lambdas bind it in their
// captures before the timed loop, so drawing the inputs is never timed.
const Inputs& inputs() {
    static const Inputs instance;
    return instance;
}

// Runs `operation(i, out[i])` over the batch in every iteration; reports operations per second.
template <typename Result, typename Operation>
void runBatch(benchmark::State& state, Operation operation) {
    // The results live in a buffer allocated before timing, so the timed loop allocates nothing;
    // writing to out[i] stops the results from being discarded.
    std::vector<Result> out(batch);
    for (auto _ : state) {
        for (std::size_t i = 0; i < batch; ++i) operation(i, out[i]);
        // DoNotOptimize on the buffer plus ClobberMemory forces every write of the batch to happen
        // in each iteration.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Items are iterations times 1024; 500 iterations report 512,000 items, so the
    // items-per-second figure is operations per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch));
}

// ---- Kernels on plain values, and Eigen 3.4 doing the same ----
// Eigen's quaternion product q1 * q2 is the Hamilton product q1·q2; the kernels' product(l, r)
// is r·l. Eigen keeps 4x4 matrices row-major here, as the kernels do.

struct KernelPair {
    // The name becomes the suffix of both registered benchmarks, "Kernel/name" and "Eigen/name",
    // and RatioReporter looks the pair up by it again.
    const char* name;
    // The table's lambdas capture nothing, so they convert to these plain function pointers.
    void (*kernel)(benchmark::State&);
    void (*eigen)(benchmark::State&);
};

// One row per kernel, ours then Eigen's, kept as a table.
// clang-format off
const KernelPair kernelPairs[] = {
    {"dot",
     [](benchmark::State& s) { runBatch<double>(s, [&in = inputs()](std::size_t i, double& r) { r = Plain::dot(in.a[i], in.b[i]); }); },
     [](benchmark::State& s) { runBatch<double>(s, [&in = inputs()](std::size_t i, double& r) { r = in.eigenA[i].dot(in.eigenB[i]); }); }},
    {"cross",
     [](benchmark::State& s) { runBatch<Plain::Vec3>(s, [&in = inputs()](std::size_t i, Plain::Vec3& r) { r = Plain::cross(in.a[i], in.b[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Vector3d>(s, [&in = inputs()](std::size_t i, Eigen::Vector3d& r) { r = in.eigenA[i].cross(in.eigenB[i]); }); }},
    {"quatProduct",
     [](benchmark::State& s) { runBatch<Plain::Quat>(s, [&in = inputs()](std::size_t i, Plain::Quat& r) { r = Plain::product(in.p[i], in.q[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Quaterniond>(s, [&in = inputs()](std::size_t i, Eigen::Quaterniond& r) { r = in.eigenQ[i] * in.eigenP[i]; }); }},
    {"rotate",
     [](benchmark::State& s) { runBatch<Plain::Vec3>(s, [&in = inputs()](std::size_t i, Plain::Vec3& r) { r = Plain::rotate(in.q[i], in.a[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Vector3d>(s, [&in = inputs()](std::size_t i, Eigen::Vector3d& r) { r = in.eigenQ[i] * in.eigenA[i]; }); }},
    {"mat3TimesVec3",
     [](benchmark::State& s) { runBatch<Plain::Vec3>(s, [&in = inputs()](std::size_t i, Plain::Vec3& r) { r = Plain::product(in.m3[i], in.a[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Vector3d>(s, [&in = inputs()](std::size_t i, Eigen::Vector3d& r) { r.noalias() = in.eigenM3[i] * in.eigenA[i]; }); }},
    {"mat4Product",
     [](benchmark::State& s) { runBatch<Plain::Mat4>(s, [&in = inputs()](std::size_t i, Plain::Mat4& r) { r = Plain::product(in.m4[i], in.n4[i]); }); },
     [](benchmark::State& s) { runBatch<EigenMat4>(s, [&in = inputs()](std::size_t i, EigenMat4& r) { r.noalias() = in.eigenM4[i] * in.eigenN4[i]; }); }},
    {"fromVec3Quat",
     [](benchmark::State& s) { runBatch<Plain::Mat4>(s, [&in = inputs()](std::size_t i, Plain::Mat4& r) { r = Plain::fromVec3Quat(in.a[i], in.q[i]); }); },
     [](benchmark::State& s) {
         runBatch<EigenMat4>(s, [&in = inputs()](std::size_t i, EigenMat4& r) {
             // The rotation goes into the top-left block transposed and the translation into the
             // bottom row, matching the kernels' row-major, row-vector layout.
             r.topLeftCorner<3, 3>() = in.eigenQ[i].normalized().toRotationMatrix().transpose();
             // The right column is zeroed and r(3,3) set to one, so every cell of the reused
             // output is written in each operation.
             r.topRightCorner<3, 1>().setZero();
             r.bottomLeftCorner<1, 3>() = in.eigenA[i].transpose();
             r(3, 3) = 1;
         });
     }},
    {"getRotate",
     [](benchmark::State& s) { runBatch<Plain::Quat>(s, [&in = inputs()](std::size_t i, Plain::Quat& r) { r = Plain::rotationOf(in.m4[i]); }); },
     [](benchmark::State& s) {
         runBatch<Eigen::Quaterniond>(s, [&in = inputs()](std::size_t i, Eigen::Quaterniond& r) {
             // The quaternion is recovered from the transposed top-left block, the inverse of the
             // layout fromVec3Quat writes.
             r = Eigen::Quaterniond(in.eigenM4[i].topLeftCorner<3, 3>().transpose());
         });
     }},
    {"length",
     [](benchmark::State& s) { runBatch<double>(s, [&in = inputs()](std::size_t i, double& r) { r = Plain::length(in.a[i]); }); },
     [](benchmark::State& s) { runBatch<double>(s, [&in = inputs()](std::size_t i, double& r) { r = in.eigenA[i].norm(); }); }},
    {"normal",
     [](benchmark::State& s) { runBatch<Plain::Vec3>(s, [&in = inputs()](std::size_t i, Plain::Vec3& r) { r = Plain::normal(in.a[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Vector3d>(s, [&in = inputs()](std::size_t i, Eigen::Vector3d& r) { r = in.eigenA[i].normalized(); }); }},
    {"orthogonalUnit",
     [](benchmark::State& s) { runBatch<Plain::Vec3>(s, [&in = inputs()](std::size_t i, Plain::Vec3& r) { r = Plain::orthogonalUnitVector(in.a[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Vector3d>(s, [&in = inputs()](std::size_t i, Eigen::Vector3d& r) { r = in.eigenA[i].unitOrthogonal(); }); }},
    {"vec3Add",
     [](benchmark::State& s) { runBatch<Plain::Vec3>(s, [&in = inputs()](std::size_t i, Plain::Vec3& r) { r = Plain::add(in.a[i], in.b[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Vector3d>(s, [&in = inputs()](std::size_t i, Eigen::Vector3d& r) { r = in.eigenA[i] + in.eigenB[i]; }); }},
    {"vec3Scale",
     [](benchmark::State& s) { runBatch<Plain::Vec3>(s, [&in = inputs()](std::size_t i, Plain::Vec3& r) { r = Plain::scale(in.a[i], in.b[i].x); }); },
     [](benchmark::State& s) { runBatch<Eigen::Vector3d>(s, [&in = inputs()](std::size_t i, Eigen::Vector3d& r) { r = in.eigenA[i] * in.eigenB[i].x(); }); }},
    {"vec3Divide",
     [](benchmark::State& s) { runBatch<Plain::Vec3>(s, [&in = inputs()](std::size_t i, Plain::Vec3& r) { r = Plain::divide(in.a[i], in.b[i].x); }); },
     [](benchmark::State& s) { runBatch<Eigen::Vector3d>(s, [&in = inputs()](std::size_t i, Eigen::Vector3d& r) { r = in.eigenA[i] / in.eigenB[i].x(); }); }},
    {"quatInverse",
     [](benchmark::State& s) { runBatch<Plain::Quat>(s, [&in = inputs()](std::size_t i, Plain::Quat& r) { r = Plain::inverse(in.q[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Quaterniond>(s, [&in = inputs()](std::size_t i, Eigen::Quaterniond& r) { r = in.eigenQ[i].inverse(); }); }},
    {"quatNormalize",
     [](benchmark::State& s) { runBatch<Plain::Quat>(s, [&in = inputs()](std::size_t i, Plain::Quat& r) { r = in.q[i]; Plain::normalize(r); }); },
     [](benchmark::State& s) { runBatch<Eigen::Quaterniond>(s, [&in = inputs()](std::size_t i, Eigen::Quaterniond& r) { r = in.eigenQ[i].normalized(); }); }},
    {"quatAdd",
     [](benchmark::State& s) { runBatch<Plain::Quat>(s, [&in = inputs()](std::size_t i, Plain::Quat& r) { r = Plain::add(in.p[i], in.q[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Quaterniond>(s, [&in = inputs()](std::size_t i, Eigen::Quaterniond& r) { r.coeffs() = in.eigenP[i].coeffs() + in.eigenQ[i].coeffs(); }); }},
    {"mat3Product",
     [](benchmark::State& s) { runBatch<Plain::Mat3>(s, [&in = inputs()](std::size_t i, Plain::Mat3& r) { r = Plain::product(in.m3[i], in.m3[batch - 1 - i]); }); },
     [](benchmark::State& s) { runBatch<EigenMat3>(s, [&in = inputs()](std::size_t i, EigenMat3& r) { r.noalias() = in.eigenM3[i] * in.eigenM3[batch - 1 - i]; }); }},
    {"mat3Add",
     [](benchmark::State& s) { runBatch<Plain::Mat3>(s, [&in = inputs()](std::size_t i, Plain::Mat3& r) { r = Plain::add(in.m3[i], in.m3[batch - 1 - i]); }); },
     [](benchmark::State& s) { runBatch<EigenMat3>(s, [&in = inputs()](std::size_t i, EigenMat3& r) { r = in.eigenM3[i] + in.eigenM3[batch - 1 - i]; }); }},
    {"mat4Add",
     [](benchmark::State& s) { runBatch<Plain::Mat4>(s, [&in = inputs()](std::size_t i, Plain::Mat4& r) { r = Plain::add(in.m4[i], in.n4[i]); }); },
     [](benchmark::State& s) { runBatch<EigenMat4>(s, [&in = inputs()](std::size_t i, EigenMat4& r) { r = in.eigenM4[i] + in.eigenN4[i]; }); }},
    {"transpose",
     [](benchmark::State& s) { runBatch<Plain::Mat4>(s, [&in = inputs()](std::size_t i, Plain::Mat4& r) { r = Plain::transpose(in.m4[i]); }); },
     [](benchmark::State& s) { runBatch<EigenMat4>(s, [&in = inputs()](std::size_t i, EigenMat4& r) { r = in.eigenM4[i].transpose(); }); }},
    {"rigidInverse",
     [](benchmark::State& s) { runBatch<Plain::Mat4>(s, [&in = inputs()](std::size_t i, Plain::Mat4& r) { r = Plain::rigidInverse(in.m4[i]); }); },
     [](benchmark::State& s) {
         runBatch<EigenMat4>(s, [&in = inputs()](std::size_t i, EigenMat4& r) {
             const EigenMat4& m = in.eigenM4[i];
             // For a rigid row-vector transform, the inverse has rotation Rᵀ and translation
             // -t·Rᵀ, with t the bottom row.
             r.topLeftCorner<3, 3>() = m.topLeftCorner<3, 3>().transpose();
             r.topRightCorner<3, 1>().setZero();
             r.bottomLeftCorner<1, 3>().noalias() = -(m.bottomLeftCorner<1, 3>() * m.topLeftCorner<3, 3>().transpose());
             // The corner cell is copied rather than set to one, so the output follows whatever m
             // holds there.
             r(3, 3) = m(3, 3);
         });
     }},
    {"postMult",
     [](benchmark::State& s) { runBatch<Plain::Vec3>(s, [&in = inputs()](std::size_t i, Plain::Vec3& r) { r = Plain::postMult(in.m4[i], in.a[i]); }); },
     [](benchmark::State& s) {
         runBatch<Eigen::Vector3d>(s, [&in = inputs()](std::size_t i, Eigen::Vector3d& r) {
             const EigenMat4& m = in.eigenM4[i];
             // This is the product with the point as a column (a, 1), divided by its last
             // coordinate, bottom row · a + 1. It treats the right column as zero and m(3,3) as
             // one, as in these inputs.
             r.noalias() = (m.topLeftCorner<3, 3>() * in.eigenA[i]) * (1 / (m.bottomLeftCorner<1, 3>().dot(in.eigenA[i]) + 1));
         });
     }},
    {"preMult",
     [](benchmark::State& s) { runBatch<Plain::Vec3>(s, [&in = inputs()](std::size_t i, Plain::Vec3& r) { r = Plain::preMult(in.m4[i], in.a[i]); }); },
     [](benchmark::State& s) {
         runBatch<Eigen::Vector3d>(s, [&in = inputs()](std::size_t i, Eigen::Vector3d& r) {
             const EigenMat4& m = in.eigenM4[i];
             // The point is a row (a, 1) times the matrix. The fourth coordinate is dropped
             // because the right column is zero in these inputs.
             r.noalias() = (in.eigenA[i].transpose() * m.topLeftCorner<3, 3>() + m.bottomLeftCorner<1, 3>()).transpose();
         });
     }},
    {"transform3x3",
     [](benchmark::State& s) { runBatch<Plain::Vec3>(s, [&in = inputs()](std::size_t i, Plain::Vec3& r) { r = Plain::transform3x3(in.m4[i], in.a[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Vector3d>(s, [&in = inputs()](std::size_t i, Eigen::Vector3d& r) { r.noalias() = (in.eigenA[i].transpose() * in.eigenM4[i].topLeftCorner<3, 3>()).transpose(); }); }},
    {"transform3x3inv",
     [](benchmark::State& s) { runBatch<Plain::Vec3>(s, [&in = inputs()](std::size_t i, Plain::Vec3& r) { r = Plain::transform3x3inv(in.m4[i], in.a[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Vector3d>(s, [&in = inputs()](std::size_t i, Eigen::Vector3d& r) { r.noalias() = in.eigenM4[i].topLeftCorner<3, 3>() * in.eigenA[i]; }); }},
    {"angleAxis",
     [](benchmark::State& s) { runBatch<Plain::Quat>(s, [&in = inputs()](std::size_t i, Plain::Quat& r) { r = Plain::angleAxis(in.b[i].x, in.a[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Quaterniond>(s, [&in = inputs()](std::size_t i, Eigen::Quaterniond& r) { r = Eigen::AngleAxisd(in.eigenB[i].x(), in.eigenA[i].normalized()); }); }},
    // The kernel's turn is the angle's arc cosine about the cross product, an order its bits depend
    // on; Eigen computes the same turn that way here. Its trig-free setFromTwoVectors, another
    // formula with other bits, is the second row.
    {"fromTo",
     [](benchmark::State& s) { runBatch<Plain::Quat>(s, [&in = inputs()](std::size_t i, Plain::Quat& r) { r = Plain::fromTo(in.a[i], in.b[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Quaterniond>(s, [&in = inputs()](std::size_t i, Eigen::Quaterniond& r) {
         // This row rebuilds the kernel's formula: the angle is the arc cosine of the normalised
         // dot product, and the axis is the unit cross product.
         const Eigen::Vector3d axis = in.eigenA[i].cross(in.eigenB[i]);
         const double cosine = in.eigenA[i].dot(in.eigenB[i]) / (in.eigenA[i].norm() * in.eigenB[i].norm());
         // The clamp keeps acos within its domain when rounding pushes a cosine of nearly parallel
         // vectors just past one.
         r = Eigen::AngleAxisd(std::acos(std::fmin(1.0, std::fmax(-1.0, cosine))), axis.normalized());
     }); }},
    {"fromTo/twoVectors",
     [](benchmark::State& s) { runBatch<Plain::Quat>(s, [&in = inputs()](std::size_t i, Plain::Quat& r) { r = Plain::fromTo(in.a[i], in.b[i]); }); },
     [](benchmark::State& s) { runBatch<Eigen::Quaterniond>(s, [&in = inputs()](std::size_t i, Eigen::Quaterniond& r) { r.setFromTwoVectors(in.eigenA[i], in.eigenB[i]); }); }},
};
// clang-format on

// ---- The public API: every result a new shared object ----

// Time per result, and allocations per result counted over the whole run (one is the floor).
template <typename Call>
void runApi(benchmark::State& state, double expectedAllocations, Call call) {
    // i walks the 1024 shared inputs and wraps, so iteration 1025 reuses index 0; each call reads
    // a different object, as in the kernel batches.
    std::size_t i = 0;
    // The scope spans the whole run, so the figure is the total allocations divided by iterations.
    // A result dropped at the end of an iteration keeps one allocation per result.
    Kelvo::Bench::AllocationScope scope;
    for (auto _ : state) {
        auto result = call(i);
        benchmark::DoNotOptimize(result);
        i = (i + 1) % batch;
    }
    // An expected value of -1 reports the figure without checking it; 0 or 1 fails the benchmark
    // on any other figure.
    Kelvo::Bench::reportAllocations(state, "allocations/result", scope.count(), static_cast<double>(state.iterations()),
                                    expectedAllocations);
}

// The same values as Inputs, wrapped in the API's shared objects, so the API rows work on the
// kernel rows' numbers.
struct SharedInputs {
    std::vector<std::shared_ptr<Math::Vec3>> a, b;
    std::vector<std::shared_ptr<Math::Quat>> p, q;
    std::vector<std::shared_ptr<Math::Matrix3x3>> m3;
    std::vector<std::shared_ptr<Math::Matrix4x4>> m4, n4;

    SharedInputs() {
        const Inputs& in = inputs();
        for (std::size_t i = 0; i < batch; ++i) {
            a.push_back(Math::Vec3::fromXYZ(in.a[i].x, in.a[i].y, in.a[i].z));
            b.push_back(Math::Vec3::fromXYZ(in.b[i].x, in.b[i].y, in.b[i].z));
            // fromXYZW takes w last, unlike the Eigen constructor above.
            p.push_back(Math::Quat::fromXYZW(in.p[i].x, in.p[i].y, in.p[i].z, in.p[i].w));
            q.push_back(Math::Quat::fromXYZW(in.q[i].x, in.q[i].y, in.q[i].z, in.q[i].w));
            const double* e = in.m3[i].e;
            // The nine cells are passed in row order, matching the plain Mat3 array.
            m3.push_back(Math::Matrix3x3::fromRowMajor(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]));
            // m4 is rebuilt from this entry's own a and q, and n4 from b and p, rather than copied
            // from Inputs::m4. Their values differ from the kernel rows' matrices.
            m4.push_back(Math::Matrix4x4::fromVec3Quat(a.back(), q.back()));
            n4.push_back(Math::Matrix4x4::fromVec3Quat(b.back(), p.back()));
        }
    }
};

// Like inputs(), this is built once, on first use, from the lambda captures of the first API
// benchmark, outside any timed loop.
const SharedInputs& shared() {
    static const SharedInputs instance;
    return instance;
}

void BM_Api_dot(benchmark::State& s) {
    // dot returns a number, not a shared object, so it is held to zero allocations.
    runApi(s, 0, [&in = shared()](std::size_t i) { return in.a[i]->dot(in.b[i]); });
}
void BM_Api_cross(benchmark::State& s) {
    // Every other API call returns one new shared object and is held to exactly one allocation per
    // result.
    runApi(s, 1, [&in = shared()](std::size_t i) { return in.a[i]->cross(in.b[i]); });
}
void BM_Api_quatProduct(benchmark::State& s) {
    // The operator acts on the shared pointers and returns a new shared object.
    runApi(s, 1, [&in = shared()](std::size_t i) { return in.p[i] * in.q[i]; });
}
void BM_Api_rotate(benchmark::State& s) {
    runApi(s, 1, [&in = shared()](std::size_t i) { return in.q[i]->rotate(in.a[i]); });
}
void BM_Api_mat3TimesVec3(benchmark::State& s) {
    runApi(s, 1, [&in = shared()](std::size_t i) { return in.m3[i] * in.a[i]; });
}
void BM_Api_mat4Product(benchmark::State& s) {
    runApi(s, 1, [&in = shared()](std::size_t i) { return in.m4[i] * in.n4[i]; });
}
void BM_Api_fromVec3Quat(benchmark::State& s) {
    runApi(s, 1, [&in = shared()](std::size_t i) { return Math::Matrix4x4::fromVec3Quat(in.a[i], in.q[i]); });
}
void BM_Api_getRotate(benchmark::State& s) {
    runApi(s, 1, [&in = shared()](std::size_t i) { return in.m4[i]->getRotate(); });
}
BENCHMARK(BM_Api_dot);
BENCHMARK(BM_Api_cross);
BENCHMARK(BM_Api_quatProduct);
BENCHMARK(BM_Api_rotate);
BENCHMARK(BM_Api_mat3TimesVec3);
BENCHMARK(BM_Api_mat4Product);
BENCHMARK(BM_Api_fromVec3Quat);
BENCHMARK(BM_Api_getRotate);

// The same through the evaluator's entry points: operator adapters and callDynamic (the cost of
// the dynamic values, the key lookup and the argument list comes on top; not checked).
const Kelvo::Core::EvaluatorContext& mathContext() {
    // A context with only the Math bundle registered, built once and kept for the program.
    static const Kelvo::Core::EvaluatorContext context = [] {
        Kelvo::Core::EvaluatorContext c;
        Math_register_factories(&c);
        return c;
    }();
    return context;
}

void BM_Evaluator_quatProduct(benchmark::State& s) {
    // The key is built before timing and reused, so the timed loop does not build a string. Any
    // lookup cost inside callBinaryOperator is timed.
    const std::string key = "Math::operator_*::Math.Quat::Math.Quat";
    // -1 leaves the figure unchecked: wrapping both operands in Any and the dispatch may allocate
    // on top of the result.
    runApi(s, -1, [&in = shared(), &key](std::size_t i) {
        return mathContext().callBinaryOperator(key, Kelvo::Core::Any(in.p[i]), Kelvo::Core::Any(in.q[i]));
    });
}
void BM_Evaluator_cross(benchmark::State& s) {
    const std::string name = "cross";
    runApi(s, -1,
           [&in = shared(), &name](std::size_t i) { return in.a[i]->callDynamic(name, {Kelvo::Core::Any(in.b[i])}); });
}
BENCHMARK(BM_Evaluator_quatProduct);
BENCHMARK(BM_Evaluator_cross);

// ---- Statistics over growing lists: each call copies its list, so O(n) is the floor ----

template <double (*statistic)(std::vector<double>)>
void BM_Statistics(benchmark::State& state) {
    // A fixed seed keeps each list size's values the same from run to run.
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> draw(-1e3, 1e3);
    // With the range below, this is 10,000, 100,000 or 1,000,000 values.
    std::vector<double> values(static_cast<std::size_t>(state.range(0)));
    for (double& v : values) v = draw(random);
    // The statistic takes its vector by value, so each call copies the whole list; even the sum is
    // at least linear in n.
    for (auto _ : state) benchmark::DoNotOptimize(statistic(values));
    // N is the list length, which the oN fit uses across the three sizes.
    state.SetComplexityN(state.range(0));
}
// Name replaces the template's generated name, which would spell out the function pointer.
// RangeMultiplier(10) with Range gives the three sizes 10k, 100k and 1M.
#define KELVO_STATISTICS_BENCHMARK(function)                 \
    BENCHMARK_TEMPLATE(BM_Statistics, Math::Utils::function) \
        ->Name("BM_Statistics_" #function)                   \
        ->RangeMultiplier(10)                                \
        ->Range(10'000, 1'000'000)                           \
        ->Unit(benchmark::kMicrosecond)                      \
        ->Complexity(benchmark::oN)
KELVO_STATISTICS_BENCHMARK(sum);
KELVO_STATISTICS_BENCHMARK(mean);
KELVO_STATISTICS_BENCHMARK(median);
KELVO_STATISTICS_BENCHMARK(harmonicMean);
KELVO_STATISTICS_BENCHMARK(min);
KELVO_STATISTICS_BENCHMARK(max);

// ---- The console output, followed by the kernel/Eigen ratios ----

class RatioReporter : public Kelvo::Bench::TimeKeepingReporter {
public:
    void Finalize() override {
        TimeKeepingReporter::Finalize();
        // In the counting program the times include an atomic add per allocation, so no ratio is
        // printed there.
        if (Kelvo::Bench::kCountsAllocations) return;  // its times include the counting
        std::printf("\nKernel time / Eigen time (target: at most 1.5)\n");
        // cpuTimes comes from TimeKeepingReporter and is keyed by benchmark name; each time covers
        // a whole 1024-operation iteration.
        const auto& times = cpuTimes();
        for (const KernelPair& pair : kernelPairs) {
            auto kernel = times.find(std::string("Kernel/") + pair.name);
            auto eigen = times.find(std::string("Eigen/") + pair.name);
            // A pair is skipped when a filter ran only one side of it or neither.
            if (kernel == times.end() || eigen == times.end()) continue;
            // Dividing by the batch gives time per operation. Iterations of 3072 and 2048 print
            // 3.00 and 2.00 per operation and a ratio of 1.50, exactly at the target.
            double perOp = static_cast<double>(batch);
            std::printf("  %-18s kernel %6.2f ns  eigen %6.2f ns  ratio %.2f\n", pair.name, kernel->second / perOp,
                        eigen->second / perOp, kernel->second / eigen->second);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The pair benchmarks are registered at run time because their names are built from the table;
    // they join the statically registered ones before runBenchmarks parses the flags.
    for (const KernelPair& pair : kernelPairs) {
        benchmark::RegisterBenchmark((std::string("Kernel/") + pair.name).c_str(), pair.kernel);
        benchmark::RegisterBenchmark((std::string("Eigen/") + pair.name).c_str(), pair.eigen);
    }
    // The reporter keeps each run's time, so its Finalize can print the ratios after the table.
    RatioReporter reporter;
    return Kelvo::Bench::runBenchmarks(argc, argv, reporter);
}
