<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" encoding="ISO-8859-1" indent="yes" cdata-section-elements="code"/>
  <xsl:template match="/">
    <list>
      <xsl:for-each select="//book">
        <item id="{@id}" title="{title}"><xsl:value-of select="title"/> — <code><xsl:value-of select="concat(author[1], ' é ]]&gt; x')"/></code></item>
      </xsl:for-each>
      <emoji>&#x1F600; &#xA0;</emoji>
    </list>
  </xsl:template>
</xsl:stylesheet>
