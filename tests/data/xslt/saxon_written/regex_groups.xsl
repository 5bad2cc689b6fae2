<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output indent="yes" omit-xml-declaration="yes"/>
  <xsl:template match="/">
    <words>
      <xsl:for-each select="//title">
        <t>
          <xsl:analyze-string select="." regex="(\p{{Lu}})(\w*)" flags="">
            <xsl:matching-substring><cap first="{regex-group(1)}"><xsl:value-of select="regex-group(2)"/></cap></xsl:matching-substring>
            <xsl:non-matching-substring><xsl:value-of select="replace(., '\s+', '_')"/></xsl:non-matching-substring>
          </xsl:analyze-string>
        </t>
      </xsl:for-each>
      <m><xsl:value-of select="matches('2019-03-14', '^\d{4}-\d{2}-\d{2}$'), tokenize('a,b;;c', '[,;]'), replace('aaa', 'a+?', 'X')" separator="|"/></m>
    </words>
  </xsl:template>
</xsl:stylesheet>
