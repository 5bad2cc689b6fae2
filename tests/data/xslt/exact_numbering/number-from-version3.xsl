<?xml version="1.0"?>
<!-- From XSLT 2.0 on, level single with a count pattern numbers a node
     only inside the nearest ancestor that the from pattern matches: where
     none matches, nothing is numbered (XSLT 3.0 section 12.3). Without a
     count pattern the node is counted (W3C case number-2803). -->
<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/">
    <out>
      <xsl:for-each select="//p">
        <p>
          <single-sec><xsl:number level="single" count="p" from="sec"/></single-sec>
          <single-chap><xsl:number level="single" count="p" from="chap" format="(1)"/></single-chap>
          <single-self><xsl:number level="single" count="p" from="p"/></single-self>
          <single-or><xsl:number level="single" count="p" from="sec|chap"/></single-or>
          <no-count><xsl:number level="single" from="sec"/></no-count>
        </p>
      </xsl:for-each>
    </out>
  </xsl:template>
</xsl:stylesheet>
