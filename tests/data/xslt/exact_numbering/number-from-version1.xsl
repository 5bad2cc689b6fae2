<?xml version="1.0"?>
<!-- A 1.0 stylesheet counts as if a from pattern that matches nothing
     above or before the node were absent, as libxslt does. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/">
    <out>
      <xsl:for-each select="//p">
        <p>
          <single><xsl:number level="single" from="sec"/></single>
          <any-sec><xsl:number level="any" count="p" from="sec"/></any-sec>
          <any-chap><xsl:number level="any" count="p" from="chap"/></any-chap>
          <single-chap><xsl:number level="single" count="p" from="chap" format="(1)"/></single-chap>
        </p>
      </xsl:for-each>
    </out>
  </xsl:template>
</xsl:stylesheet>
