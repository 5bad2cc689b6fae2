<?xml version="1.0"?>
<!-- A from pattern that matches no node where counting could start gives an
     empty list of numbers (XSLT 3.0 section 12.3): level single and multiple
     look at the ancestors-or-self, level any also at the preceding nodes.
     The format's punctuation is still written around the empty list. -->
<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/">
    <out>
      <xsl:for-each select="//p">
        <p>
          <single><xsl:number level="single" from="sec"/></single>
          <multiple><xsl:number level="multiple" count="p|sec" from="sec"/></multiple>
          <any-sec><xsl:number level="any" count="p" from="sec"/></any-sec>
          <any-chap><xsl:number level="any" count="p" from="chap"/></any-chap>
          <single-chap><xsl:number level="single" count="p" from="chap" format="(1)"/></single-chap>
          <multiple-chap><xsl:number level="multiple" count="*" from="chap" format="[1]"/></multiple-chap>
        </p>
      </xsl:for-each>
    </out>
  </xsl:template>
</xsl:stylesheet>
