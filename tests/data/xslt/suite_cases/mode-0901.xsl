<?xml version="1.0"?>
<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="2.0"
                xmlns:foo="http://foo.com"
                xmlns:moo="http://foo.com"
                exclude-result-prefixes="foo moo">

  <xsl:output method="xml" encoding="UTF-8"/>

<xsl:template match="/">
  <out>
    <xsl:apply-templates select="doc/a" mode="foo:a"/>
  </out>
</xsl:template>

<xsl:template match="text()" mode="moo:a">
  <xsl:text>mode-moo:a, </xsl:text><xsl:value-of select="."/>
</xsl:template>

<xsl:template match="text()">
  <xsl:text>no-mode, </xsl:text><xsl:value-of select="."/>
</xsl:template>

</xsl:stylesheet>
