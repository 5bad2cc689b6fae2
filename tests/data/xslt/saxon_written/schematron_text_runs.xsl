<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
  xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:schold="http://www.ascc.net/xml/schematron"
  xmlns:iso="http://purl.oclc.org/dsdl/schematron" xmlns:xhtml="http://www.w3.org/1999/xhtml"
  xmlns:inv="urn:example:invoice" xmlns:cbc="urn:example:basic" version="2.0">
  <xsl:param name="archiveDirParameter"/>
  <xsl:param name="archiveNameParameter"/>
  <xsl:param name="fileNameParameter"/>
  <xsl:param name="fileDirParameter"/>
  <xsl:variable name="document-uri"><xsl:value-of select="document-uri(/)"/></xsl:variable>
  <xsl:output xmlns:svrl="http://purl.oclc.org/dsdl/svrl" method="xml" omit-xml-declaration="no" standalone="yes" indent="yes"/>
  <xsl:function name="schxslt:sum-lines" xmlns:schxslt="urn:local" as="xs:decimal">
    <xsl:param name="lines" as="element()*"/>
    <xsl:sequence select="sum(for $l in $lines return xs:decimal($l/cbc:Amount))"/>
  </xsl:function>
  <xsl:template match="*" mode="schematron-select-full-path"><xsl:apply-templates select="." mode="schematron-get-full-path"/></xsl:template>
  <xsl:template match="*" mode="schematron-get-full-path">
    <xsl:apply-templates select="parent::*" mode="schematron-get-full-path"/>
    <xsl:text>/</xsl:text>
    <xsl:choose>
      <xsl:when test="namespace-uri()=''"><xsl:value-of select="name()"/></xsl:when>
      <xsl:otherwise><xsl:text>*:</xsl:text><xsl:value-of select="local-name()"/><xsl:text>[namespace-uri()='</xsl:text><xsl:value-of select="namespace-uri()"/><xsl:text>']</xsl:text></xsl:otherwise>
    </xsl:choose>
    <xsl:variable name="preceding" select="count(preceding-sibling::*[local-name()=local-name(current()) and namespace-uri() = namespace-uri(current())])"/>
    <xsl:text>[</xsl:text><xsl:value-of select="1+ $preceding"/><xsl:text>]</xsl:text>
  </xsl:template>
  <xsl:template match="@*" mode="schematron-get-full-path">
    <xsl:apply-templates select="parent::*" mode="schematron-get-full-path"/>
    <xsl:text>/</xsl:text>
    <xsl:choose>
      <xsl:when test="namespace-uri()=''">@<xsl:value-of select="name()"/></xsl:when>
      <xsl:otherwise><xsl:text>@*[local-name()='</xsl:text><xsl:value-of select="local-name()"/><xsl:text>' and namespace-uri()='</xsl:text><xsl:value-of select="namespace-uri()"/><xsl:text>']</xsl:text></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
  <xsl:template match="/">
    <svrl:schematron-output xmlns:svrl="http://purl.oclc.org/dsdl/svrl" title="Invoice rules" schemaVersion="ISO19757-3">
      <xsl:comment><xsl:value-of select="$archiveDirParameter"/> <xsl:value-of select="$archiveNameParameter"/> <xsl:value-of select="$fileNameParameter"/> <xsl:value-of select="$fileDirParameter"/></xsl:comment>
      <svrl:ns-prefix-in-attribute-values uri="urn:example:invoice" prefix="inv"/>
      <svrl:ns-prefix-in-attribute-values uri="urn:example:basic" prefix="cbc"/>
      <svrl:active-pattern><xsl:attribute name="document"><xsl:value-of select="tokenize(document-uri(/), '/')[last()]"/></xsl:attribute><xsl:attribute name="id">header</xsl:attribute><xsl:attribute name="name">header</xsl:attribute><xsl:apply-templates/></svrl:active-pattern>
      <xsl:apply-templates select="/" mode="M3"/>
      <svrl:active-pattern><xsl:attribute name="document"><xsl:value-of select="tokenize(document-uri(/), '/')[last()]"/></xsl:attribute><xsl:attribute name="id">lines</xsl:attribute><xsl:attribute name="name">lines</xsl:attribute><xsl:apply-templates/></svrl:active-pattern>
      <xsl:apply-templates select="/" mode="M4"/>
    </svrl:schematron-output>
  </xsl:template>
  <xsl:template match="inv:invoice" priority="1000" mode="M3">
    <xsl:variable name="d" select="cbc:IssueDate"/>
    <svrl:fired-rule xmlns:svrl="http://purl.oclc.org/dsdl/svrl" context="inv:invoice"/>
    <xsl:choose>
      <xsl:when test="$d castable as xs:date"/>
      <xsl:otherwise>
        <svrl:failed-assert xmlns:svrl="http://purl.oclc.org/dsdl/svrl" test="$d castable as xs:date" id="R-001" flag="fatal">
          <xsl:attribute name="location"><xsl:apply-templates select="." mode="schematron-select-full-path"/></xsl:attribute>
          <svrl:diagnostic-reference diagnostic="d-date">
            Date given: "<xsl:value-of select="$d"/>"</svrl:diagnostic-reference>
          <svrl:text>The issue date must be a valid date.</svrl:text>
        </svrl:failed-assert>
      </xsl:otherwise>
    </xsl:choose>
    <xsl:if test="count(inv:party) = 2">
      <svrl:successful-report xmlns:svrl="http://purl.oclc.org/dsdl/svrl" test="count(inv:party) = 2">
        <xsl:attribute name="location"><xsl:apply-templates select="." mode="schematron-select-full-path"/></xsl:attribute>
        <svrl:text>Invoice <xsl:value-of select="@id"/> has <xsl:value-of select="count(inv:party)"/> parties.</svrl:text>
      </svrl:successful-report>
    </xsl:if>
    <xsl:apply-templates select="*|comment()|processing-instruction()" mode="M3"/>
  </xsl:template>
  <xsl:template match="inv:party" priority="1000" mode="M3">
    <svrl:fired-rule xmlns:svrl="http://purl.oclc.org/dsdl/svrl" context="inv:party" role="{@role}"/>
    <xsl:choose>
      <xsl:when test="normalize-space(cbc:Name)"/>
      <xsl:otherwise>
        <svrl:failed-assert xmlns:svrl="http://purl.oclc.org/dsdl/svrl" test="normalize-space(cbc:Name)">
          <xsl:attribute name="location"><xsl:apply-templates select="." mode="schematron-select-full-path"/></xsl:attribute>
          <svrl:text>A party (<xsl:value-of select="@role"/>) needs a name.</svrl:text>
        </svrl:failed-assert>
      </xsl:otherwise>
    </xsl:choose>
    <xsl:apply-templates select="*|comment()|processing-instruction()" mode="M3"/>
  </xsl:template>
  <xsl:template match="text()" priority="-1" mode="M3"/>
  <xsl:template match="@*|node()" priority="-2" mode="M3"><xsl:apply-templates select="*|comment()|processing-instruction()" mode="M3"/></xsl:template>
  <xsl:template match="inv:line" priority="1000" mode="M4">
    <svrl:fired-rule xmlns:svrl="http://purl.oclc.org/dsdl/svrl" context="inv:line"/>
    <xsl:variable name="expected" select="xs:decimal(cbc:Qty) * xs:decimal(cbc:Price)"/>
    <xsl:choose>
      <xsl:when test="xs:decimal(cbc:Amount) = $expected"/>
      <xsl:otherwise>
        <svrl:failed-assert xmlns:svrl="http://purl.oclc.org/dsdl/svrl" test="xs:decimal(cbc:Amount) = $expected" role="warning">
          <xsl:attribute name="location"><xsl:apply-templates select="cbc:Amount" mode="schematron-select-full-path"/></xsl:attribute>
          <svrl:text>Line <xsl:value-of select="@no"/>: amount <xsl:value-of select="cbc:Amount"/> is not <xsl:value-of select="format-number($expected, '#,##0.00')"/>.</svrl:text>
        </svrl:failed-assert>
      </xsl:otherwise>
    </xsl:choose>
    <xsl:if test="xs:decimal(cbc:Qty) lt 0">
      <svrl:successful-report xmlns:svrl="http://purl.oclc.org/dsdl/svrl" test="xs:decimal(cbc:Qty) lt 0">
        <xsl:attribute name="location"><xsl:apply-templates select="cbc:Qty/@unit" mode="schematron-select-full-path"/></xsl:attribute>
        <svrl:text>Negative quantity in <xsl:value-of select="cbc:Qty/@unit"/>.</svrl:text>
      </svrl:successful-report>
    </xsl:if>
    <xsl:apply-templates select="*|comment()|processing-instruction()" mode="M4"/>
  </xsl:template>
  <xsl:template match="inv:total" priority="1000" mode="M4">
    <svrl:fired-rule xmlns:svrl="http://purl.oclc.org/dsdl/svrl" context="inv:total"/>
    <xsl:if test="xs:decimal(.) != schxslt:sum-lines(../inv:line)" xmlns:schxslt="urn:local">
      <svrl:successful-report xmlns:svrl="http://purl.oclc.org/dsdl/svrl" test="total">
        <xsl:attribute name="location"><xsl:apply-templates select="." mode="schematron-select-full-path"/></xsl:attribute>
        <svrl:text>Total <xsl:value-of select="."/> differs from <xsl:value-of select="schxslt:sum-lines(../inv:line)" xmlns:schxslt="urn:local"/></svrl:text>
      </svrl:successful-report>
    </xsl:if>
  </xsl:template>
  <xsl:template match="text()" priority="-1" mode="M4"/>
  <xsl:template match="@*|node()" priority="-2" mode="M4"><xsl:apply-templates select="*|comment()|processing-instruction()" mode="M4"/></xsl:template>
</xsl:stylesheet>
