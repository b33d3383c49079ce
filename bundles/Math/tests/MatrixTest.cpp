// 3x3 and 4x4 matrices: builders, products, the transform operations and their inverse.

#include <gmock/gmock.h>

#include <cmath>
#include <functional>

#include "Math/Operators.h"
#include "MathTesting.h"

namespace {

using namespace MathTesting;
using ::testing::ThrowsMessage;
using Matrix3x3Ptr = std::shared_ptr<Math::Matrix3x3>;
using Matrix4x4Ptr = std::shared_ptr<Math::Matrix4x4>;
using Vec3Ptr = std::shared_ptr<Math::Vec3>;

// Rows (1, 2, 3), (4, 5, 6), (7, 8, 9), the reference matrix of the 3x3 tests.
Matrix3x3Ptr oneToNine() { return Math::Matrix3x3::fromRowMajor(1, 2, 3, 4, 5, 6, 7, 8, 9); }

// A rigid transform: the rotation block comes from the quaternion and the translation fills the
// last row.
Matrix4x4Ptr transform(Vec3Ptr translation, std::shared_ptr<Math::Quat> rotation) {
    return Math::Matrix4x4::fromVec3Quat(std::move(translation), std::move(rotation));
}

// The 4x4 identity in row-major order.
const Values identity4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(Matrix3x3, BuildersReadRowsAndColumns) {
    EXPECT_TRUE(sameValues(values(Math::Matrix3x3::fromRows({1, 2, 3}, {4, 5, 6}, {7, 8, 9})), values(oneToNine())));
    // fromColumns puts each list down a column, so the result reads as the transpose of fromRows.
    EXPECT_TRUE(
        sameValues(values(Math::Matrix3x3::fromColumns({1, 2, 3}, {4, 5, 6}, {7, 8, 9})), {1, 4, 7, 2, 5, 8, 3, 6, 9}));
    // Values beyond the third are ignored.
    EXPECT_TRUE(
        sameValues(values(Math::Matrix3x3::fromRows({1, 2, 3, 99}, {4, 5, 6}, {7, 8, 9, 99})), values(oneToNine())));
    EXPECT_TRUE(sameValues(values(Math::Matrix3x3::diag(1, 2, 3)), {1, 0, 0, 0, 2, 0, 0, 0, 3}));
}

TEST(Matrix3x3, Operators) {
    auto diag = Math::Matrix3x3::diag(1, 10, 100);
    // The diagonal on the right scales columns: row 0 becomes 1, 20, 300.
    EXPECT_TRUE(sameValues(values(oneToNine() * diag), {1, 20, 300, 4, 50, 600, 7, 80, 900}));
    EXPECT_TRUE(sameValues(values(oneToNine() + diag), {2, 2, 3, 4, 15, 6, 7, 8, 109}));
    EXPECT_TRUE(sameValues(values(oneToNine() - diag), {0, 2, 3, 4, -5, 6, 7, 8, -91}));
    // A diagonal times (1, 1, 1) gives the diagonal itself.
    EXPECT_TRUE(sameValues(values(Math::Matrix3x3::diag(1, 2, 3) * vec(1, 1, 1)), {1, 2, 3}));
    EXPECT_TRUE(sameValues(values(oneToNine() * vec(1, 0, 0)), {1, 4, 7}));  // the first column
    // Sums run over k = 0, 1, 2 from the left: (1 + 1e16) rounds to 1e16 before -1e16 comes.
    auto ordered = Math::Matrix3x3::fromRowMajor(1, 1e16, -1e16, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(values(ordered * vec(1, 1, 1))[0], 0.0);
    // The matrix product rounds the same way, since column 0 of the right operand is all ones.
    EXPECT_EQ(values(ordered * Math::Matrix3x3::fromRowMajor(1, 0, 0, 1, 0, 0, 1, 0, 0))[0], 0.0);
}

TEST(Matrix4x4, BuildersReadRowsAndColumns) {
    Values rowMajor(16);
    for (int i = 0; i < 16; ++i) rowMajor[i] = i + 1;
    // The fifth value 99 of the last row is ignored.
    auto m = Math::Matrix4x4::fromRows({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16, 99});
    EXPECT_TRUE(sameValues(values(m), rowMajor));
    auto columns = Math::Matrix4x4::fromColumns({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    // fromColumns gives the transpose of fromRows with the same lists: e01 is the first value of
    // column 1, 5, and e10 the second of column 0, 2.
    EXPECT_TRUE(sameValues(values(columns), values(m->transpose())));
    EXPECT_EQ(columns->e01(), 5.0);
    EXPECT_EQ(columns->e10(), 2.0);
}

TEST(Matrix4x4, FromVec3QuatAndBackAgain) {
    auto m = transform(vec(1, 2, 3), quat(0, 0, 0, 1));
    // The translation fills row 3, positions 12 to 14; column 3 stays 0, 0, 0, 1.
    EXPECT_TRUE(sameValues(values(m), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
    EXPECT_TRUE(sameValues(values(m->getTranslate()), {1, 2, 3}));
    EXPECT_TRUE(sameValues(values(m->getRotate()), {0, 0, 0, 1}));
    // The quaternion is normalised; one whose norm is not positive leaves the identity block.
    EXPECT_TRUE(sameValues(values(transform(vec(0, 0, 0), quat(0, 0, 0, 2))), identity4));
    EXPECT_TRUE(sameValues(values(transform(vec(0, 0, 0), quat(0, 0, 0, 0))), identity4));

    struct Case {
        const char* name;
        Matrix4x4Ptr matrix;
        Values rotation;
    };
    const Case cases[] = {
        {"w made non-negative", transform(vec(0, 0, 0), quat(0.5, 0.5, 0.5, -0.5)), {-0.5, -0.5, -0.5, 0.5}},
        {"half turn, through tq[1]", transform(vec(0, 0, 0), quat(1, 0, 0, 0)), {1, 0, 0, 0}},
        {"all zero", Math::Matrix4x4::fromRows({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}), {0, 0, 0, 0.5}},
    };
    // getRotate returns the rotation with w >= 0; a half turn about x has w = 0 and comes back as
    // (1, 0, 0, 0), and the all-zero matrix yields (0, 0, 0, 0.5), not a unit quaternion.
    for (const Case& c : cases) EXPECT_TRUE(sameValues(values(c.matrix->getRotate()), c.rotation)) << c.name;

    // Angles near a half turn, where w is small, test reading the rotation back from the matrix.
    for (auto q : {Math::Quat::angleAxis(2.5, vec(1, -2, 0.5)), Math::Quat::angleAxis(3.1, vec(0, 1, 0)),
                   Math::Quat::angleAxis(-3.0, vec(0, 0, 1)), Math::Quat::angleAxis(3.0, vec(1, 1, 0))}) {
        auto back = values(transform(vec(0, 0, 0), q)->getRotate());
        // q and -q give the same matrix, so the expectation takes the one with w >= 0, as
        // getRotate does.
        auto expected = values(q->w() < 0 ? -q : q);
        EXPECT_TRUE(nearValues(back, expected)) << show(values(q));
    }
}

TEST(Matrix4x4, TransformsRowVectorsAsTheQuaternionRotates) {
    auto q = Math::Quat::angleAxis(1.2, vec(0.3, -1, 2));
    auto v = vec(4, -5, 6);
    auto m = transform(v, q);
    auto p = vec(0.7, 1.5, -2);
    // preMult treats p as a row vector: rotate, then add the translation v.
    EXPECT_TRUE(nearValues(values(m->preMult(p)), values(q->rotate(p) + v)));
    EXPECT_TRUE(nearValues(values(m->transform3x3(p)), values(q->rotate(p))));
    // transform3x3 applies the rotation alone and transform3x3inv the conjugate, which undoes a
    // unit rotation.
    EXPECT_TRUE(nearValues(values(m->transform3x3inv(p)), values(q->conj()->rotate(p))));

    // The product applies its left operand first.
    auto second = transform(vec(-1, 0.5, 2), Math::Quat::angleAxis(-0.4, vec(1, 1, 0)));
    EXPECT_TRUE(nearValues(values((m * second)->preMult(p)), values(second->preMult(m->preMult(p)))));

    // A rigid transform times its inverse is the identity; getInvTranslate is the inverse's translation.
    EXPECT_TRUE(nearValues(values(m * m->inverse()), identity4));
    EXPECT_TRUE(sameValues(values(m->getInvTranslate()), values(m->inverse()->getTranslate())));
    // The inverse undoes preMult up to rounding.
    EXPECT_TRUE(nearValues(values(m->inverse()->preMult(m->preMult(p))), values(p)));
}

TEST(Matrix4x4, InverseAndPostMultKeepTheirNarrowMeaning) {
    // Only rigid transforms are inverted: a uniform scale comes back unchanged (the negated
    // zero translation aside).
    auto scale = Math::Matrix4x4::fromRowMajor(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    EXPECT_TRUE(sameValues(values(scale->inverse()), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -0.0, -0.0, -0.0, 1}));
    // Column 3 is cleared and e33 kept.
    auto odd = Math::Matrix4x4::fromRowMajor(1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 1, 2, 3, 5);
    EXPECT_TRUE(sameValues(values(odd->inverse()), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 5}));
    // The translation row acts as the homogeneous divisor of postMult.
    auto shift = transform(vec(0, 0, 1), quat(0, 0, 0, 1));
    // postMult reads the vector as a column with w = 1: the last row (0, 0, 1, 1) gives the
    // divisor 1 + 1 = 2, so z = 1 / 2 = 0.5; for z = -1 the divisor is 0, giving 0 / 0 = NaN and
    // -1 / 0 = -infinity.
    EXPECT_TRUE(sameValues(values(shift->postMult(vec(0, 0, 1))), {0, 0, 0.5}));
    EXPECT_TRUE(sameValues(values(shift->postMult(vec(0, 0, -1))), {NAN, NAN, -INFINITY}));  // divisor 0
}

TEST(Matrix4x4, OperatorsAndCopy) {
    auto a = Math::Matrix4x4::fromRows({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    auto b = a->transpose();
    Values sum(16), difference(16);
    for (int i = 0; i < 16; ++i) {
        sum[i] = values(a)[i] + values(b)[i];
        difference[i] = values(a)[i] - values(b)[i];
    }
    EXPECT_TRUE(sameValues(values(a + b), sum));
    EXPECT_TRUE(sameValues(values(a - b), difference));
    EXPECT_TRUE(sameValues(
        values(a * Math::Matrix4x4::fromRows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1})), values(a)));
    // b is the transpose of a, so each entry pairs two rows of a: e00 = 1 + 4 + 9 + 16 = 30.
    EXPECT_TRUE(
        sameValues(values(a * b), {30, 70, 110, 150, 70, 174, 278, 382, 110, 278, 446, 614, 150, 382, 614, 846}));
    // Sums run over k = 0 .. 3 from the left.
    auto ordered = Math::Matrix4x4::fromRows({1, 1e16, -1e16, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
    auto ones = Math::Matrix4x4::fromRows({1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0});
    // From the left: 1 + 1e16 rounds to 1e16, minus 1e16 gives 0, and the last 1 gives 1.
    EXPECT_EQ((ordered * ones)->e00(), 1.0);

    auto copy = a->copy();
    // copy returns a new object with the same components; setting one on the copy leaves a
    // unchanged.
    EXPECT_NE(copy, a);
    EXPECT_TRUE(sameValues(values(copy), values(a)));
    copy->setDynamic("e00", Any(-1.0));
    EXPECT_EQ(a->e00(), 1.0);
}

// Every refusal names the operation and the empty or short operand.
TEST(Matrices, EmptyOperandsAndShortListsAreRefusedByName) {
    // Default-constructed pointers, holding no object, stand for the empty operands.
    Matrix3x3Ptr m3 = oneToNine(), empty3;
    Matrix4x4Ptr m4 = transform(vec(0, 0, 0), quat(0, 0, 0, 1)), empty4;
    Vec3Ptr noVector;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[] {
             Math::Matrix3x3::fromRows({1, 2, 3}, {4, 5}, {7, 8, 9});
         },
         "Math::Matrix3x3::fromRows: r1 holds 2 values, needs 3"},
        {[] {
             // Only the first short list is reported: c0 is empty, and the shortness of c1 goes
             // unnamed.
             Math::Matrix3x3::fromColumns({}, {4, 5}, {7, 8, 9});
         },
         "Math::Matrix3x3::fromColumns: c0 holds 0 values, needs 3"},
        {[] {
             // One value takes the singular "value".
             Math::Matrix4x4::fromRows({1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1});
         },
         "Math::Matrix4x4::fromRows: r3 holds 1 value, needs 4"},
        {[] {
             Math::Matrix4x4::fromColumns({1, 2, 3, 4}, {1, 2, 3}, {1, 2, 3, 4}, {1, 2, 3, 4});
         },
         "Math::Matrix4x4::fromColumns: c1 holds 3 values, needs 4"},
        {[&] { Math::Matrix4x4::fromVec3Quat(noVector, nullptr); }, "Math::Matrix4x4::fromVec3Quat: v is empty"},
        {[&] { Math::Matrix4x4::fromVec3Quat(vec(0, 0, 0), nullptr); }, "Math::Matrix4x4::fromVec3Quat: q is empty"},
        {[&] { m4->postMult(noVector); }, "Math::Matrix4x4::postMult: v is empty"},
        {[&] { m4->preMult(noVector); }, "Math::Matrix4x4::preMult: v is empty"},
        {[&] { m4->transform3x3(noVector); }, "Math::Matrix4x4::transform3x3: v is empty"},
        {[&] { m4->transform3x3inv(noVector); }, "Math::Matrix4x4::transform3x3inv: v is empty"},
        {[&] { (void)(empty3 + m3); }, "Math::Matrix3x3::operator+: lhs is empty"},
        {[&] { (void)(m3 - empty3); }, "Math::Matrix3x3::operator-: rhs is empty"},
        {[&] { (void)(empty3 * empty3); }, "Math::Matrix3x3::operator*: lhs is empty"},
        {[&] { (void)(m3 * noVector); }, "Math::Matrix3x3::operator*: rhs is empty"},
        {[&] { (void)(m4 + empty4); }, "Math::Matrix4x4::operator+: rhs is empty"},
        {[&] { (void)(empty4 - m4); }, "Math::Matrix4x4::operator-: lhs is empty"},
        {[&] { (void)(m4 * empty4); }, "Math::Matrix4x4::operator*: rhs is empty"},
    };
    for (const Case& c : cases) EXPECT_THAT(c.call, ThrowsMessage<std::runtime_error>(c.message));
}

}  // namespace
