<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" use-character-maps="m" omit-xml-declaration="yes"/>
  <xsl:character-map name="m">
    <xsl:output-character character="«" string="&lt;%"/>
    <xsl:output-character character="»" string="%&gt;"/>
    <xsl:output-character character="§" string="&amp;sect;"/>
  </xsl:character-map>
  <xsl:template match="/">
    <page a="«x» §"><xsl:for-each select="//book">«<xsl:value-of select="@id"/>» § </xsl:for-each></page>
  </xsl:template>
</xsl:stylesheet>
