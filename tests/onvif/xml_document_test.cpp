// The XML reader: documents it must read whatever their prefixes and
// layout, and hostile or broken ones it must refuse without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "devlibs/onvif/core/xml_document.h"
#include "tests/onvif/allocation_counter.h"

namespace tessaly::onvif {
namespace {

// Two distinct namespace URIs; the tests find elements by URI and local name, never by prefix.
constexpr const char* kA = "urn:a";
constexpr const char* kB = "urn:b";

struct AcceptCase {
  const char* name;
  std::string text;
};

// Each document has a root {urn:a}root with a child {urn:b}item whose text
// is "x<y", written in a different but valid way.
TEST(XmlDocument, ReadsByNamespaceWhateverThePrefix) {
  // The spellings cover a byte-order mark, prolog items and a comment after the root, CDATA,
  // decimal and hexadecimal character references, a rebound prefix, and white space around '=' and
  // before '>'.
  const AcceptCase cases[] = {
      {"prefixes", "<p:root xmlns:p='urn:a' xmlns:q='urn:b'><q:item>x&lt;y</q:item></p:root>"},
      {"default namespaces", "<root xmlns=\"urn:a\"><item xmlns=\"urn:b\">x&lt;y</item></root>"},
      {"same prefix rebound", "<p:root xmlns:p='urn:a'><p:item xmlns:p='urn:b'>x&lt;y</p:item></p:root>"},
      {"declaration, comments, PI, BOM",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><?pi x?>\n<a:root xmlns:a=\"urn:a\">"
       "<!-- inside --><b:item xmlns:b=\"urn:b\"><![CDATA[x<y]]></b:item></a:root>\n<!-- after -->\n"},
      {"character references", "<root xmlns='urn:a'><i:item xmlns:i='urn:b'>&#120;&#x3C;y</i:item></root>"},
      {"white space in tags", "<root\n xmlns = 'urn:a' ><item xmlns\t=\t\"urn:b\" >x&lt;y</item  ></root >"},
      {"empty siblings first", "<root xmlns='urn:a'><other/><b:item xmlns:b='urn:b'>x&lt;y</b:item></root>"},
  };
  for (const AcceptCase& c : cases) {
    SCOPED_TRACE(c.name);
    XmlDocument doc;
    ASSERT_EQ(doc.Parse(c.text), XmlError::kNone);
    const XmlElement root = doc.Root();
    EXPECT_TRUE(root.Is(kA, "root"));
    const XmlElement item = root.Child(kB, "item");
    ASSERT_TRUE(item);
    EXPECT_EQ(item.Text(), "x<y");
    // The item element is in urn:b, so a lookup that compared only local names or prefixes would
    // wrongly find it under urn:a.
    EXPECT_FALSE(root.Child(kA, "item")) << "a prefix-only match would find this";
  }
}

TEST(XmlDocument, AttributesTextAndQNames) {
  XmlDocument doc;
  // The expected values below show the tab in the attribute value becoming a space, and \r\n in
  // text becoming \n.
  ASSERT_EQ(doc.Parse("<r xmlns='urn:a' xmlns:t='urn:b' t:k='1' token=\"a&amp;b\tc\">\r\n  one\r\n"
                      "<c>t:Value</c>two </r>"),
            XmlError::kNone);
  const XmlElement root = doc.Root();
  std::string value;
  ASSERT_TRUE(root.Attribute("", "token", value));
  EXPECT_EQ(value, "a&b c");
  ASSERT_TRUE(root.Attribute(kB, "k", value));
  EXPECT_EQ(value, "1");
  // An unprefixed attribute is not in the default namespace, so it is found only under the empty
  // namespace.
  EXPECT_FALSE(root.Attribute(kA, "token", value)) << "unprefixed attributes have no namespace";
  // Text() joins the root's own text pieces on either side of <c> and leaves the child's text out;
  // TrimmedText trims only the two ends.
  EXPECT_EQ(root.Text(), "\n  one\ntwo ");
  EXPECT_EQ(root.TrimmedText(), "one\ntwo");

  std::string ns;
  std::string local;
  const XmlElement c = root.Child(kA, "c");
  // ResolveQName splits "t:Value" and looks the prefix up in c's scope, which inherits t from the
  // root. An undeclared prefix such as zz gives false.
  ASSERT_TRUE(c.ResolveQName(c.Text(), ns, local));
  EXPECT_EQ(ns, kB);
  EXPECT_EQ(local, "Value");
  EXPECT_FALSE(c.ResolveQName("zz:Value", ns, local));
}

// Descendant searches only below the element it is called on: x finds no w even though the root
// has two. Children counts direct children only, so the w nested in z is left out.
TEST(XmlDocument, DescendantStaysInsideItsSubtree) {
  XmlDocument doc;
  ASSERT_EQ(doc.Parse("<r xmlns='urn:a'><x><y/></x><z><w>in</w></z><w>out</w></r>"), XmlError::kNone);
  const XmlElement x = doc.Root().Child(kA, "x");
  EXPECT_FALSE(x.Descendant(kA, "w"));
  EXPECT_EQ(doc.Root().Child(kA, "z").Descendant(kA, "w").Text(), "in");
  EXPECT_EQ(doc.Root().Children(kA, "w").size(), 1u);
}

struct RefuseCase {
  const char* name;
  std::string text;
  XmlError error;
};

std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Each case must fail with its own error code and leave Root() empty. Any DOCTYPE or entity
// declaration is refused with kDoctype rather than expanded.
TEST(XmlDocument, RefusesHostileAndBrokenInput) {
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>"
      "<lolz>&lol2;</lolz>";
  const std::string external = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>";
  // One level past kMaxXmlDepth; the next test shows that exactly kMaxXmlDepth still parses.
  const std::string deep = Repeat("<a>", kMaxXmlDepth + 1) + Repeat("</a>", kMaxXmlDepth + 1);
  // kMaxXmlElements empty children plus the root make one element over the limit.
  const std::string wide = "<r>" + Repeat("<e/>", kMaxXmlElements) + "</r>";
  std::string manyAttributes = "<r";
  // The loop runs kMaxXmlAttributes + 1 times, giving one attribute over the limit.
  for (std::size_t i = 0; i <= kMaxXmlAttributes; ++i) manyAttributes += " a" + std::to_string(i) + "='1'";
  manyAttributes += "/>";
  std::string manyNamespaces = "<r>";
  for (std::size_t i = 0; i <= kMaxXmlNamespaceDeclarations; ++i) {
    // Prefixes repeat every 50 elements, and each declaration goes out of scope with its element.
    // The limit therefore counts declarations in total, not distinct prefixes or those in scope at
    // once.
    manyNamespaces += "<e xmlns:p" + std::to_string(i % 50) + "='urn:x'/>";
  }
  manyNamespaces += "</r>";
  // The content alone is kMaxXmlDocumentBytes long, so the tags push the text seven bytes over the
  // size limit.
  const std::string huge = "<r>" + std::string(kMaxXmlDocumentBytes, 'x') + "</r>";

  const RefuseCase cases[] = {
      {"entity expansion", laughs, XmlError::kDoctype},
      {"external entity", external, XmlError::kDoctype},
      {"entity declaration inside", "<r><!ENTITY x 'y'></r>", XmlError::kDoctype},
      {"undeclared entity", "<r>&nbsp;</r>", XmlError::kUnknownEntity},
      {"too deep", deep, XmlError::kTooDeep},
      {"too many elements", wide, XmlError::kTooManyElements},
      {"too many attributes", manyAttributes, XmlError::kTooManyAttributes},
      {"too many namespace declarations", manyNamespaces, XmlError::kTooManyNamespaces},
      {"too large", huge, XmlError::kTooLarge},
      {"unbound element prefix", "<p:r/>", XmlError::kUnboundPrefix},
      {"unbound attribute prefix", "<r p:a='1'/>", XmlError::kUnboundPrefix},
      {"reference to NUL", "<r>&#0;</r>", XmlError::kEncoding},
      {"reference beyond Unicode", "<r>&#x110000;</r>", XmlError::kEncoding},
      {"NUL byte", std::string("<r>\0</r>", 8), XmlError::kEncoding},
      {"UTF-16", "\xFF\xFE<\0r\0/\0>\0", XmlError::kEncoding},
      {"mismatched end tag", "<a><b></a></b>", XmlError::kMalformed},
      {"unclosed", "<a><b></b>", XmlError::kMalformed},
      {"two roots", "<a/><b/>", XmlError::kMalformed},
      {"text after root", "<a/>x", XmlError::kMalformed},
      {"empty", "", XmlError::kMalformed},
      {"duplicate attribute", "<a x='1' x='2'/>", XmlError::kMalformed},
      {"same attribute through two prefixes", "<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>", XmlError::kMalformed},
      {"undeclaring a prefix", "<a xmlns:p=''/>", XmlError::kMalformed},
      {"lt in attribute", "<a x='<'/>", XmlError::kMalformed},
      {"unterminated comment", "<a><!-- x</a>", XmlError::kMalformed},
      {"unterminated CDATA", "<a><![CDATA[x</a>", XmlError::kMalformed},
      {"attributes without space", "<a x='1'y='2'/>", XmlError::kMalformed},
  };
  for (const RefuseCase& c : cases) {
    SCOPED_TRACE(c.name);
    XmlDocument doc;
    EXPECT_EQ(doc.Parse(c.text), c.error);
    EXPECT_FALSE(doc.Root());
  }
}

// The counts sit exactly on the limits, with the root counted among the elements. Reusing one
// XmlDocument also checks that a second Parse succeeds after the first.
TEST(XmlDocument, LimitsAreInclusive) {
  const std::string deep = Repeat("<a>", kMaxXmlDepth) + Repeat("</a>", kMaxXmlDepth);
  XmlDocument doc;
  EXPECT_EQ(doc.Parse(deep), XmlError::kNone);
  const std::string wide = "<r>" + Repeat("<e/>", kMaxXmlElements - 1) + "</r>";
  EXPECT_EQ(doc.Parse(wide), XmlError::kNone);
}

// A long namespace URI in scope of as many short elements (or attributes)
// as the rest of the document holds: a reader that copies the URI into each
// element needs memory and time in the square of the size (a 64 KB document
// took hundreds of megabytes). The heap asked for must stay in proportion.
TEST(XmlDocument, MemoryStaysInProportionToTheDocument) {
  // Generous for the element tree's own growth; far below the square.
  constexpr std::size_t kBytesPerInputByte = 128;
  constexpr std::size_t kFixedBytes = 1024 * 1024;
  struct Shape {
    const char* name;
    const char* open;     // the root's start tag up to the URI
    const char* element;  // repeated inside the root
    const char* end;      // the root's end tag
    bool elementInUri;    // the repeated elements are in the URI's namespace
    bool attributeInUri;  // ... or carry an attribute in it
  };
  const Shape shapes[] = {
      {"default namespace", "<r xmlns='", "<e/>", "</r>", true, false},
      {"prefixed elements", "<p:r xmlns:p='", "<p:e/>", "</p:r>", true, false},
      {"prefixed attributes", "<r xmlns:p='", "<e p:a=''/>", "</r>", false, true},
  };
  // Runs each shape at 64 KB and at the largest accepted size.
  for (std::size_t size : {std::size_t{64 * 1024}, kMaxXmlDocumentBytes}) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(size) + " bytes");
      const std::string element = shape.element;
      // The elements fill about half the document, capped one below kMaxXmlElements so the root
      // brings the count exactly to the limit. At 64 KB with "<e/>" that is 65536 / 2 / 4 = 8192
      // elements, if under the cap.
      const std::size_t count = std::min(kMaxXmlElements - 1, size / 2 / element.size());
      const std::string head = shape.open;
      const std::string end = shape.end;
      // The URI fills the rest. The 2 bytes are the quote and '>' that close the root's start tag,
      // and the 4 taken next are for "urn:", so the text comes out exactly `size` bytes.
      const std::size_t uriBytes = size - head.size() - 2 - count * element.size() - end.size();
      const std::string uri = "urn:" + std::string(uriBytes - 4, 'u');
      const std::string text = head + uri + "'>" + Repeat(element, count) + end;
      ASSERT_EQ(text.size(), size);

      XmlDocument doc;
      std::size_t asked = 0;
      {
        // Scoped so that only allocations made during Parse are counted, not building the text or
        // the queries below.
        const testing::AllocationCount heap;
        ASSERT_EQ(doc.Parse(text), XmlError::kNone);
        asked = heap.bytes();
      }
      EXPECT_LE(asked, kBytesPerInputByte * size + kFixedBytes);
      // Querying by the long URI after parsing shows the elements still resolve to it. In the
      // attribute shape the elements are in no namespace, hence the empty URI.
      const std::vector<XmlElement> elements = doc.Root().Children(shape.elementInUri ? uri : "", "e");
      ASSERT_EQ(elements.size(), count);
      std::string value;
      // The last element must carry an attribute in the long URI's namespace exactly when the
      // shape puts one there.
      EXPECT_EQ(elements.back().Attribute(uri, "a", value), shape.attributeInUri);
    }
  }
}

// SplitXmlList skips runs of spaces, tabs and newlines, so the blank line yields no empty item.
// EscapeXml replaces all five special characters, both quote kinds included.
TEST(XmlText, SplitTrimEscape) {
  EXPECT_EQ(TrimXml(" \t\r\nx y\n"), "x y");
  const std::vector<std::string_view> items = SplitXmlList("  a\tb\n\nc  ");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2], "c");
  EXPECT_EQ(EscapeXml("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&apos;");
}

}  // namespace
}  // namespace tessaly::onvif
