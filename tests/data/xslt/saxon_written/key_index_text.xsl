<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:key name="by-tag" match="book" use="tokenize(tags, '\s+')"/>
  <xsl:key name="by-author" match="book" use="author"/>
  <xsl:template match="/">
    <xsl:for-each select="distinct-values(//tags/tokenize(., '\s+'))">
      <xsl:sort select="."/>
      <xsl:variable name="t" select="."/>
      <xsl:value-of select="$t, ':', key('by-tag', $t, $doc)/@id"/><xsl:text>&#10;</xsl:text>
    </xsl:for-each>
    <xsl:value-of select="count(key('by-author', 'Ann Lee'))"/><xsl:text>&#10;</xsl:text>
    <xsl:value-of select="string-join(for $b in //book return concat(substring-before($b/author[1], ' '), '=', string-length($b/title)), ', ')"/>
    <xsl:text>&#10;</xsl:text>
    <xsl:value-of select="upper-case('straße'), lower-case('ÉCOLE'), translate('abc', 'abc', 'ABC'), normalize-space('  a   b  '), compare('a', 'b'), codepoints-to-string((72, 105)), string-to-codepoints('hé')" separator="|"/>
  </xsl:template>
  <xsl:variable name="doc" select="/"/>
</xsl:stylesheet>
