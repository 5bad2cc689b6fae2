<!-- A table of contents: a literal element declares the namespaces it copies in
     the stylesheet's order (its own declarations first), its name's among them. -->
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:toc="urn:example:toc">
  <xsl:output indent="yes" encoding="UTF-8"/>
  <xsl:template match="map">
    <toc:toc label="{@title}" version="1.0" generated-by="toc-builder" xmlns:xlink="http://www.w3.org/1999/xlink">
      <xsl:apply-templates select="topicref[not(@toc='no')]"/>
    </toc:toc>
  </xsl:template>
  <xsl:template match="topicref">
    <toc:entry level="{count(ancestor-or-self::topicref)}" target="{replace(@href, '\.dita$', '.html')}" title="{@navtitle}">
      <xsl:number level="multiple" count="topicref" format="1.1" />
      <xsl:apply-templates select="topicref[not(@toc='no')]"/>
    </toc:entry>
  </xsl:template>
</xsl:stylesheet>
