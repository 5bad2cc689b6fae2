<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xsl:output method="text"/>
  <xsl:template match="/">
    <xsl:variable name="x">
      <array xmlns="http://www.w3.org/2005/xpath-functions">
        <xsl:for-each select="//book">
          <map><string key="id"><xsl:value-of select="@id"/></string><string key="title"><xsl:value-of select="title"/></string><number key="price"><xsl:value-of select="price"/></number><boolean key="en"><xsl:value-of select="@lang = 'en'"/></boolean><array key="authors"><xsl:for-each select="author"><string><xsl:value-of select="."/></string></xsl:for-each></array><null key="x"/></map>
        </xsl:for-each>
      </array>
    </xsl:variable>
    <xsl:value-of select="xml-to-json($x)"/>
  </xsl:template>
</xsl:stylesheet>
