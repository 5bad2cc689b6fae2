<?xml version="1.0"?>
<!-- An ISO Schematron abstract pattern expanded as generated validators do
     it: a named template that replaces one parameter per call and finds it
     by position, xsl:iterate appending to a sequence, a rule recursing over
     following siblings, a recursive function and string-join. -->
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
  xmlns:sch="http://purl.oclc.org/dsdl/schematron" xmlns:xs="http://www.w3.org/2001/XMLSchema"
  xmlns:f="urn:f" exclude-result-prefixes="xs f">
    <xsl:template match="/">
    <out>
      <xsl:variable name="use" select="//sch:pattern[@is-a]"/>
      <xsl:variable name="abs" select="//sch:pattern[@id = $use/@is-a]"/>
      <xsl:variable name="texts" select="$abs//@test | $abs//@context | $abs//sch:assert/text()"/>
      <!-- recursive template: replace one parameter per call -->
      <rec><xsl:for-each select="$texts">
        <t><xsl:call-template name="expand"><xsl:with-param name="text" select="string(.)"/>
          <xsl:with-param name="n" select="1"/><xsl:with-param name="use" select="$use"/></xsl:call-template></t>
      </xsl:for-each></rec>
      <!-- xsl:iterate over the parameters -->
      <iter><xsl:for-each select="$texts">
        <t><xsl:iterate select="$use/sch:param">
          <xsl:param name="text" select="string(.)" as="xs:string"/>
          <xsl:param name="seen" select="()" as="xs:string*"/>
          <xsl:on-completion><xsl:value-of select="$text"/>|<xsl:value-of select="count($seen)"/></xsl:on-completion>
          <xsl:next-iteration>
            <xsl:with-param name="text" select="replace($text, concat('\$', @name, '(\W|$)'), concat(@value, '$1'))"/>
            <xsl:with-param name="seen" select="$seen, string(@name)"/>
          </xsl:next-iteration>
        </xsl:iterate></t>
      </xsl:for-each></iter>
      <!-- sibling recursion accumulating a string -->
      <sib><xsl:apply-templates select="($use/sch:param)[1]" mode="sib"><xsl:with-param name="acc" select="''"/></xsl:apply-templates></sib>
      <!-- function folding the list -->
      <fold><xsl:value-of select="f:fold($use/sch:param, '')"/></fold>
      <join><xsl:value-of select="string-join(for $p in $use/sch:param return concat($p/@name, '=', $p/@value), ',')"/></join>
    </out>
  </xsl:template>
  <xsl:template name="expand">
    <xsl:param name="text" as="xs:string"/><xsl:param name="n" as="xs:integer"/><xsl:param name="use"/>
    <xsl:choose>
      <xsl:when test="$use/sch:param[$n]">
        <xsl:call-template name="expand">
          <xsl:with-param name="text">
            <xsl:value-of select="replace($text, concat('\$', $use/sch:param[$n]/@name, '(\W|$)'), concat($use/sch:param[$n]/@value, '$1'))"/>
          </xsl:with-param>
          <xsl:with-param name="n" select="$n + 1"/><xsl:with-param name="use" select="$use"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
  <xsl:template match="sch:param" mode="sib">
    <xsl:param name="acc" as="xs:string"/>
    <xsl:variable name="next" select="concat($acc, @name, ';')"/>
    <xsl:choose>
      <xsl:when test="following-sibling::sch:param[1]">
        <xsl:apply-templates select="following-sibling::sch:param[1]" mode="sib"><xsl:with-param name="acc" select="$next"/></xsl:apply-templates>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="string-length($next)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
  <xsl:function name="f:fold" as="xs:string">
    <xsl:param name="ps" as="element()*"/><xsl:param name="acc" as="xs:string"/>
    <xsl:sequence select="if (empty($ps)) then string-length($acc) cast as xs:string else f:fold(subsequence($ps, 2), concat($acc, $ps[1]/@value))"/>
  </xsl:function>
</xsl:stylesheet>
