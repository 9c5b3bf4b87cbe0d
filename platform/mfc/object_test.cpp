#include "platform/mfc/object.h"

#include "platform/mfc/archive.h"
#include "platform/mfc/arrays.h"

#include <gtest/gtest.h>

#include <memory>

// A small hierarchy: an abstract-ish base with run-time class only, a
// creatable class and a serialisable one.
class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CSquare : public CShape {
  DECLARE_DYNCREATE(CSquare)
};
IMPLEMENT_DYNCREATE(CSquare, CShape)

class CCircle : public CShape {
  DECLARE_SERIAL(CCircle)

 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_radius;
    } else {
      ar >> m_radius;
    }
  }
  double m_radius = 0.0;
};
IMPLEMENT_SERIAL(CCircle, CShape, 4)

// Not declared with a macro: keeps the run-time class of its base.
class CPlainCircle : public CCircle {};

namespace {

TEST(ObjectTest, RunTimeClassesAndDerivation) {
  CCircle circle;
  const CRuntimeClass* c = circle.GetRuntimeClass();
  EXPECT_EQ(c, RUNTIME_CLASS(CCircle));
  EXPECT_STREQ(c->m_lpszClassName, "CCircle");
  EXPECT_EQ(c->m_nObjectSize, static_cast<int>(sizeof(CCircle)));
  EXPECT_EQ(c->m_wSchema, 4u);
  EXPECT_EQ(c->m_pBaseClass, RUNTIME_CLASS(CShape));

  EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CCircle)));
  EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(circle.IsKindOf(RUNTIME_CLASS(CSquare)));
  EXPECT_FALSE(RUNTIME_CLASS(CShape)->IsDerivedFrom(RUNTIME_CLASS(CCircle)));

  CPlainCircle plain;
  EXPECT_EQ(plain.GetRuntimeClass(), RUNTIME_CLASS(CCircle));
}

TEST(ObjectTest, OnlySerialClassesAreSerialisable) {
  EXPECT_TRUE(CCircle().IsSerializable());
  EXPECT_FALSE(CSquare().IsSerializable());
  EXPECT_FALSE(RUNTIME_CLASS(CShape)->IsSerializable());
  EXPECT_FALSE(RUNTIME_CLASS(CObject)->IsSerializable());
}

TEST(ObjectTest, CreationByName) {
  std::unique_ptr<CObject> circle(CRuntimeClass::CreateObject("CCircle"));
  ASSERT_NE(circle, nullptr);
  EXPECT_TRUE(circle->IsKindOf(RUNTIME_CLASS(CCircle)));
  std::unique_ptr<CObject> square(RUNTIME_CLASS(CSquare)->CreateObject());
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->GetRuntimeClass(), RUNTIME_CLASS(CSquare));

  EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);  // no factory
  EXPECT_EQ(CRuntimeClass::CreateObject("CGibtEsNicht"), nullptr);
}

TEST(ObjectTest, FromNameFindsRegisteredClassesExactly) {
  EXPECT_EQ(CRuntimeClass::FromName("CCircle"), RUNTIME_CLASS(CCircle));
  EXPECT_EQ(CRuntimeClass::FromName(QStringLiteral("CSquare")), RUNTIME_CLASS(CSquare));
  EXPECT_EQ(CRuntimeClass::FromName("ccircle"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CCircl"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName(QStringLiteral("CCircleé")), nullptr);
  // The archive's own classes are always there.
  EXPECT_EQ(CRuntimeClass::FromName("CObArray"), RUNTIME_CLASS(CObArray));
  EXPECT_EQ(CRuntimeClass::FromName("CStringArray"), RUNTIME_CLASS(CStringArray));
}

CObject* NewCircle() {
  return new CCircle;
}

TEST(ObjectTest, ExplicitRegistration) {
  // A class object that nothing has registered yet, as one whose
  // translation unit was not linked in until now.
  static const CRuntimeClass late("CLateClass", 8, 1, &NewCircle, &CObject::classCObject);
  EXPECT_FALSE(late.IsRegistered());
  EXPECT_EQ(CRuntimeClass::FromName("CLateClass"), nullptr);
  RegisterRuntimeClasses({&late});
  EXPECT_TRUE(late.IsRegistered());
  EXPECT_EQ(CRuntimeClass::FromName("CLateClass"), &late);
  EXPECT_TRUE(late.Register());  // again: no change

  // A second class of a taken name is refused; the first one stays.
  static const CRuntimeClass twin("CCircle", 8, 1, &NewCircle, &CObject::classCObject);
  EXPECT_FALSE(twin.Register());
  EXPECT_EQ(CRuntimeClass::FromName("CCircle"), RUNTIME_CLASS(CCircle));
}

TEST(ObjectTest, SerialClassesRoundTripThroughTheArchive) {
  CCircle circle;
  circle.m_radius = 2.5;
  CArchive out = CArchive::ForStoring();
  out << &circle;
  CArchive in = CArchive::ForLoading(out.TakeData());
  CShape* shape = nullptr;
  shape = in.ReadObjectOf<CShape>();  // a base class may be asked for
  std::unique_ptr<CShape> keep(shape);
  ASSERT_TRUE(shape->IsKindOf(RUNTIME_CLASS(CCircle)));
  EXPECT_EQ(static_cast<CCircle*>(shape)->m_radius, 2.5);
}

TEST(ObjectTest, WritingAnObjectThatIsNotSerialisableThrows) {
  CSquare square;
  CArchive ar = CArchive::ForStoring();
  EXPECT_THROW(ar << &square, CArchiveException);
}

}  // namespace
