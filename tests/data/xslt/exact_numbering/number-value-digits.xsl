<?xml version="1.0"?>
<!-- xsl:number value= writes every digit of an integer or decimal value,
     past 2^53 and past 2^64, through the format token and grouping. -->
<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/">
    <out>
      <n><xsl:number value="99999999999999999999"/></n>
      <n><xsl:number value="9007199254740993"/></n>
      <n><xsl:number value="9007199254740993.5"/></n>
      <n><xsl:number value="9007199254740993.49999999999999999999"/></n>
      <n><xsl:number value="18446744073709551615"/></n>
      <n><xsl:number value="18446744073709551616" grouping-separator="," grouping-size="3"/></n>
      <n><xsl:number value="123456789012345678901234567890.5"/></n>
      <n><xsl:number value="(9007199254740993, 99999999999999999999, 3)" format="1.1"/></n>
      <n><xsl:number value="99999999999999999999" format="0001" start-at="11"/></n>
      <n><xsl:number value="1e20"/></n>
      <n><xsl:number value="9007199254740993" grouping-separator="," grouping-size="3"/></n>
      <n><xsl:number value="xs:decimal('0.5')" xmlns:xs="http://www.w3.org/2001/XMLSchema"/></n>
      <n><xsl:number value="for $i in (1, 2) return 9007199254740991 + $i"/></n>
    </out>
  </xsl:template>
</xsl:stylesheet>
