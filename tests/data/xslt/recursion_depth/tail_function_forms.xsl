<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:f="urn:local-functions"
    xmlns:xs="http://www.w3.org/2001/XMLSchema" exclude-result-prefixes="f xs">
  <!-- Functions that call functions last, /r/@depth times: from an if
       branch, from xsl:choose and xsl:if, from a let, between functions of
       other result types, with a node of a temporary tree (1,000 times); and one whose
       body makes items before its call. -->
  <xsl:output omit-xml-declaration="yes"/>
  <xsl:variable name="depth" select="xs:integer(/r/@depth)"/>
  <xsl:variable name="items">
    <list><xsl:for-each select="1 to 3"><i n="{.}"/></xsl:for-each></list>
  </xsl:variable>
  <xsl:function name="f:count" as="xs:integer">
    <xsl:param name="n" as="xs:integer"/>
    <xsl:param name="acc" as="xs:integer"/>
    <xsl:sequence select="if ($n = 0) then $acc else f:count($n - 1, $acc + 3)"/>
  </xsl:function>
  <xsl:function name="f:even" as="xs:boolean">
    <xsl:param name="n" as="xs:integer"/>
    <xsl:choose>
      <xsl:when test="$n = 0"><xsl:sequence select="true()"/></xsl:when>
      <xsl:otherwise><xsl:sequence select="f:odd($n - 1)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:function>
  <xsl:function name="f:odd">
    <xsl:param name="n" as="xs:integer"/>
    <xsl:if test="$n = 0"><xsl:sequence select="false()"/></xsl:if>
    <xsl:if test="$n != 0"><xsl:sequence select="f:even($n - 1)"/></xsl:if>
  </xsl:function>
  <xsl:function name="f:label" as="xs:string">
    <xsl:param name="n" as="xs:integer"/>
    <xsl:sequence select="let $m := $n - 1 return if ($m lt 0) then concat('label ', $n) else f:label($m)"/>
  </xsl:function>
  <xsl:function name="f:total" as="xs:double">
    <xsl:param name="n" as="xs:integer"/>
    <xsl:sequence select="f:count($n, 0)"/>
  </xsl:function>
  <xsl:function name="f:walk">
    <xsl:param name="item" as="element()"/>
    <xsl:param name="seen" as="xs:integer"/>
    <xsl:sequence select="if ($seen lt 1000) then f:walk($item, $seen + 1) else ($seen, string($item/@n))"/>
  </xsl:function>
  <xsl:function name="f:down" as="xs:integer*">
    <xsl:param name="n" as="xs:integer"/>
    <xsl:if test="$n gt 0"><xsl:sequence select="$n"/><xsl:sequence select="f:down($n - 1)"/></xsl:if>
  </xsl:function>
  <xsl:template match="/">
    <r>
      <count><xsl:value-of select="f:count($depth, 0)"/></count>
      <even><xsl:value-of select="f:even($depth), f:even($depth + 1)"/></even>
      <label><xsl:value-of select="f:label($depth)"/></label>
      <total><xsl:value-of select="f:total($depth) instance of xs:double, f:total($depth)"/></total>
      <walk><xsl:value-of select="f:walk($items/list/i[2], 0)"/></walk>
      <down><xsl:value-of select="f:down(5)"/></down>
    </r>
  </xsl:template>
</xsl:stylesheet>
