// The stylesheets the XSLT benchmarks share: the identity transform and
// the Muenchian grouping of the XMark items by region and location (XSLT
// 1.0 keys, generate-id and xsl:sort; key values hold no spaces, since
// key() splits use values at white space).
#pragma once

namespace qvbench {

inline constexpr char kIdentity[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
    "</xsl:template></xsl:stylesheet>";

inline constexpr char kMuenchian[] = R"xsl(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xml" indent="yes"/>
<xsl:key name="by-region" match="item" use="name(..)"/>
<xsl:key name="by-location" match="item" use="concat(name(..), '|', translate(location, ' ', '_'))"/>
<xsl:template match="/">
  <regions>
    <xsl:for-each select="site/regions/*/item[generate-id(.) = generate-id(key('by-region', name(..))[1])]">
      <xsl:sort select="count(key('by-region', name(..)))" data-type="number" order="descending"/>
      <xsl:variable name="region" select="name(..)"/>
      <region name="{$region}" count="{count(key('by-region', $region))}">
        <xsl:for-each select="key('by-region', $region)[generate-id(.) = generate-id(key('by-location', concat($region, '|', translate(location, ' ', '_')))[1])]">
          <xsl:sort select="count(key('by-location', concat($region, '|', translate(location, ' ', '_'))))" data-type="number" order="descending"/>
          <xsl:sort select="location"/>
          <location name="{location}">
            <xsl:for-each select="key('by-location', concat($region, '|', translate(location, ' ', '_')))">
              <xsl:sort select="name"/>
              <item id="{@id}"><xsl:value-of select="name"/></item>
            </xsl:for-each>
          </location>
        </xsl:for-each>
      </region>
    </xsl:for-each>
  </regions>
</xsl:template>
</xsl:stylesheet>)xsl";

}  // namespace qvbench
