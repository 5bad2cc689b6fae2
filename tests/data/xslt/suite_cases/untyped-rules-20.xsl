<?xml version="1.0"?>
<!-- A business-rule check in XSLT 2.0: untyped values met by a boolean are
     cast to xs:boolean, by a number to xs:double, by a string compared as
     strings; an untyped argument for an xs:numeric parameter becomes an
     xs:double. A version="1.0" region keeps the XPath 1.0 comparison. -->
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:f="urn:f" exclude-result-prefixes="xs f">
  <xsl:function name="f:twice" as="xs:numeric">
    <xsl:param name="n" as="xs:numeric"/>
    <xsl:sequence select="$n * 2"/>
  </xsl:function>
  <xsl:function name="f:half" as="xs:double">
    <xsl:param name="n" as="xs:double"/>
    <xsl:sequence select="$n div 2"/>
  </xsl:function>
  <xsl:function name="f:negate" as="xs:boolean">
    <xsl:param name="b" as="xs:boolean"/>
    <xsl:sequence select="not($b)"/>
  </xsl:function>
  <xsl:template match="/">
    <out>
      <xsl:for-each select="rules/rule">
        <r id="{@id}" failed="{flag = false()}" passed="{flag = true()}" unequal="{flag != false()}"
           big="{amount &gt; 9}" ten="{amount = '10'}" negated="{f:negate(flag)}"/>
      </xsl:for-each>
      <xsl:variable name="twice" select="f:twice(rules/rule[1]/amount)"/>
      <t type="{if ($twice instance of xs:double) then 'double' else 'other'}" value="{$twice}"
         half="{f:half(rules/rule[2]/amount)}"/>
      <compat xsl:version="1.0"><xsl:value-of select="rules/rule[1]/flag = false()"/></compat>
    </out>
  </xsl:template>
</xsl:stylesheet>
