// The font declarations tree read from "properties/fonts.xml" text.

#include "RendererTestSupport.h"
#include "graphics/FontDeclarations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace kw::core;

namespace {

// Puts the XML header before the body and parses it from memory. With no group the fonts go into
// the root; with a name they go into the root's child of that name.
bool Parse(FontDeclarations& decls, const std::string& body, const char* group = nullptr) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
    return decls.Parse(text.data(), text.size(), group);
}

TEST(FontDeclarationsTest, RootFontsAndOneGroupBuildTheTree) {
    FontDeclarations decls;
    // The raw string keeps the backslashes of the first file name as they are, so the parser sees
    // them. The unknown attribute on the second font must not stop that font from loading.
    ASSERT_TRUE(Parse(decls, R"(<fonts id="all">
        <font id="font_14" image="tex14" file="fonts\sub\f14.xml" color="-1"/>
        <font id="font_20" image="tex20" file="fonts/f20.xml" color="-16711936" unknown="x"/>
        <group id="menu"><font id="menu_font" image="texm" file="m.xml"/></group>
    </fonts>)"));
    const DeclarationGroup& root = decls.GetRoot();
    EXPECT_EQ(root.m_Id, "all");
    ASSERT_EQ(root.m_Declarations.size(), 2u);
    ASSERT_EQ(root.m_Children.size(), 1u);
    const FontDeclaration& f14 = root.m_Declarations[0];
    EXPECT_EQ(f14.m_Id, "font_14");
    EXPECT_EQ(f14.m_Image, "tex14");
    EXPECT_EQ(f14.m_File, "fonts/sub/f14.xml") << "backslashes become slashes";
    EXPECT_EQ(f14.m_Color.ToArgb(), 0xFFFFFFFFu);
    // The attribute is a signed decimal holding the ARGB bits: -16711936 is 0xFF00FF00, opaque
    // green, just as -1 is opaque white.
    EXPECT_EQ(root.m_Declarations[1].m_Color.ToArgb(), 0xFF00FF00u);
    const DeclarationGroup& menu = root.m_Children.front();
    EXPECT_EQ(menu.m_Id, "menu");
    ASSERT_EQ(menu.m_Declarations.size(), 1u);
    EXPECT_EQ(menu.m_Declarations[0].m_Id, "menu_font");
    EXPECT_EQ(menu.m_Declarations[0].m_Color.ToArgb(), 0xFFFFFFFFu) << "no color attribute stays white";
}

TEST(FontDeclarationsTest, AttributeNamesAndElementNames) {
    FontDeclarations decls;
    // Element names match whole but in any case: "FONT" and "Group" count, "groups" does not.
    // Attribute names may be shortened, so "IMA", "F" and "COL" find image, file and color. The
    // top element's own name does not matter.
    ASSERT_TRUE(Parse(decls, R"(<r>
        <FONT I="a" IMA="img" F="a.xml" COL="0"/>
        <Group id="g1"><font id="in_group"/></Group>
        <groups id="g2"><font id="hidden"/></groups>
        <fonts id="nope"/>
        <other><font id="inside_other"/></other>
    </r>)"));
    const DeclarationGroup& root = decls.GetRoot();
    ASSERT_EQ(root.m_Declarations.size(), 1u);
    const FontDeclaration& a = root.m_Declarations[0];
    // "I" also begins "image", but the id takes it; "IMA" can only mean the image.
    EXPECT_EQ(a.m_Id, "a") << "\"I\" is a prefix of id";
    EXPECT_EQ(a.m_Image, "img");
    EXPECT_EQ(a.m_File, "a.xml");
    EXPECT_EQ(a.m_Color.ToArgb(), 0u) << "atoi of \"0\": transparent black";
    ASSERT_EQ(root.m_Children.size(), 1u) << "\"Group\" makes a group, \"groups\" and its contents are ignored";
    EXPECT_EQ(root.m_Children.front().m_Id, "g1");
    EXPECT_EQ(root.m_Children.front().m_Declarations.size(), 1u);
}

TEST(FontDeclarationsTest, DuplicateIdKeepsTheFirstWithAWarning) {
    // The capture has to exist before parsing, since the warnings are written during it.
    kw::graphics::test::LogCapture log("fontdecl_duplicate");
    FontDeclarations decls;
    ASSERT_TRUE(Parse(decls, R"(<r><font id="font_14" image="first"/><font id="font_14" image="second"/>
        <group><font id="font_14" image="third"/></group></r>)"));
    ASSERT_EQ(decls.GetRoot().m_Declarations.size(), 1u);
    EXPECT_EQ(decls.GetRoot().m_Declarations[0].m_Image, "first");
    // One duplicate check covers the whole parse, groups included, so the third font is refused as
    // well. Its group is still created, only empty, and the two refusals give the two warnings.
    EXPECT_TRUE(decls.GetRoot().m_Children.front().m_Declarations.empty());
    EXPECT_EQ(log.Count("Resource declaration \"font_14\" already loaded."), 2);
}

TEST(FontDeclarationsTest, NamedGroupLoadsIntoTheSameChildWithAFreshDuplicateCheck) {
    FontDeclarations decls;
    // The child takes its name from the argument; the id on the top element is not used.
    ASSERT_TRUE(Parse(decls, R"(<extra id="ignored"><font id="x1"/></extra>)", "extra"));
    ASSERT_TRUE(Parse(decls, R"(<extra><font id="x1"/><font id="x2"/></extra>)", "extra"));
    const DeclarationGroup& root = decls.GetRoot();
    ASSERT_EQ(root.m_Children.size(), 1u);
    EXPECT_EQ(root.m_Children.front().m_Id, "extra");
    // The duplicate check starts anew with each parse, so x1 is stored by both calls: one font
    // from the first and two from the second make three.
    EXPECT_EQ(root.m_Children.front().m_Declarations.size(), 3u);
    EXPECT_TRUE(root.m_Declarations.empty());
}

TEST(FontDeclarationsTest, FindGroupDirectThenDepthFirst) {
    FontDeclarations decls;
    ASSERT_TRUE(Parse(decls, R"(<r><group id="a"><group id="deep"/></group><group id="b"><group id="a"/></group></r>)"));
    DeclarationGroup& root = decls.GetRoot();
    // Comparing addresses proves that this is the root's own child "a" and not the group of the
    // same name nested in "b".
    EXPECT_EQ(root.FindGroup("a", false), &root.m_Children.front());
    // Without the recursive flag only direct children are searched, and "deep" sits one level
    // lower, inside "a".
    EXPECT_EQ(root.FindGroup("deep", false), nullptr);
    ASSERT_NE(root.FindGroup("deep", true), nullptr);
    EXPECT_EQ(root.FindGroup("deep", true)->m_Id, "deep");
    EXPECT_EQ(root.FindGroup("A", true), nullptr) << "case-sensitive";
}

TEST(FontDeclarationsTest, OverlongIdIsDroppedNotCut) {
    kw::graphics::test::LogCapture log("fontdecl_long");
    const std::string id(100, 'f');
    FontDeclarations decls;
    // The limit covers the image name as well as the id. The first font fails by its id of 100
    // characters and "ok" by its image name of 90, which makes the two warnings; the id of exactly
    // 87 still fits and is kept whole.
    ASSERT_TRUE(Parse(decls, "<r><font id=\"" + id + "\" image=\"i\"/><font id=\"ok\" image=\"" + std::string(90, 'i') +
                                 "\"/><font id=\"" + id.substr(0, 87) + "\"/></r>"));
    ASSERT_EQ(decls.GetRoot().m_Declarations.size(), 1u);
    EXPECT_EQ(decls.GetRoot().m_Declarations[0].m_Id.View(), id.substr(0, 87));
    EXPECT_EQ(log.Count("has a name longer than 87 characters"), 2);
}

TEST(FontDeclarationsTest, MissingFileLeavesTheTreeEmpty) {
    FontDeclarations decls;
    // A missing file must leave an empty tree that can still be read, with no group or font made
    // on the way.
    decls.Load("properties/no_such_fonts.xml", nullptr);
    EXPECT_TRUE(decls.GetRoot().m_Declarations.empty());
    EXPECT_TRUE(decls.GetRoot().m_Children.empty());
}

TEST(FontDeclarationsTest, MalformedFileIsReported) {
    kw::graphics::test::LogCapture log("fontdecl_malformed");
    const std::filesystem::path old = std::filesystem::current_path();
    const std::filesystem::path folder = kw::graphics::test::TestHost::TestFolder() + "/fontdecl_malformed";
    std::filesystem::create_directories(folder / "properties");
    // The text breaks off inside an attribute, after one complete font. The stream is a temporary,
    // so the file is written and closed by the end of this statement, before Load opens it.
    std::ofstream(folder / "properties" / "fonts.xml") << "<fonts><font id=\"kept\"/><font id=\"cut";
    // Load is given a path relative to the working folder, so the test moves there. It moves back
    // before the checks, so a failed one cannot leave later tests in the wrong folder.
    std::filesystem::current_path(folder);
    FontDeclarations decls;
    const bool loaded = decls.Load("properties/fonts.xml", nullptr);
    std::filesystem::current_path(old);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(log.Count("Cannot parse the font declarations in \"properties/fonts.xml\""), 1)
        << "a malformed fonts.xml failed silently";
}

}  // namespace
