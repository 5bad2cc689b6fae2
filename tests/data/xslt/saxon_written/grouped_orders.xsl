<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
  xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:f="urn:local:f" exclude-result-prefixes="xs f">
  <xsl:output method="xml" indent="yes"/>
  <xsl:function name="f:total" as="xs:decimal">
    <xsl:param name="o" as="element(order)"/>
    <xsl:sequence select="sum($o/item/(xs:decimal(@qty) * xs:decimal(@price)))"/>
  </xsl:function>
  <xsl:template match="/">
    <report generated-for="{count(//order)} orders" xmlns="urn:example:report">
      <xsl:for-each-group select="//order" group-by="@customer">
        <xsl:sort select="current-grouping-key()"/>
        <customer name="{current-grouping-key()}" orders="{count(current-group())}">
          <xsl:for-each select="current-group()">
            <order ref="{@id}" month="{format-date(xs:date(@date), '[MNn] [Y]')}" total="{format-number(f:total(.), '#,##0.00')}">
              <xsl:copy-of select="note/node()"/>
            </order>
          </xsl:for-each>
          <sum><xsl:value-of select="sum(current-group()/f:total(.))"/></sum>
        </customer>
      </xsl:for-each-group>
      <by-sku>
        <xsl:for-each-group select="//item" group-by="@sku">
          <sku code="{current-grouping-key()}" qty="{sum(current-group()/@qty)}"/>
        </xsl:for-each-group>
      </by-sku>
      <xsl:comment> end of report </xsl:comment>
    </report>
  </xsl:template>
</xsl:stylesheet>
