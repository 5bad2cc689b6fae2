<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:svrl="http://purl.oclc.org/dsdl/svrl" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:sqf="http://www.schematron-quickfix.com/validator/process">
  <xsl:output method="xml" indent="yes" omit-xml-declaration="no" standalone="yes"/>
  <xsl:template match="/">
    <svrl:schematron-output xmlns:sqf="http://www.schematron-quickfix.com/validator/process" title="" schemaVersion="">
      <svrl:ns-prefix-in-attribute-values uri="http://www.w3.org/2001/XMLSchema" prefix="xs"/>
      <svrl:active-pattern document="{tokenize(document-uri(/), '/')[last()]}">
        <xsl:apply-templates/>
      </svrl:active-pattern>
      <xsl:apply-templates select="/" mode="M0"/>
    </svrl:schematron-output>
  </xsl:template>
  <xsl:template match="book" mode="M0" priority="1000">
    <svrl:fired-rule context="book" id="book-rule"/>
    <xsl:variable name="year" select="xs:integer(@year)"/>
    <xsl:choose>
      <xsl:when test="$year ge 2020"/>
      <xsl:otherwise>
        <svrl:failed-assert test="$year ge 2020" id="OLD" role="warning" location="/catalog/book[{count(preceding-sibling::book) + 1}]">
          <svrl:diagnostic-reference diagnostic="age">Published <xsl:value-of select="2024 - $year"/> years ago (<xsl:value-of select="@year"/>).</svrl:diagnostic-reference>
          <svrl:property-reference property="p1" role="info"><svrl:text>year=<xsl:value-of select="@year"/></svrl:text></svrl:property-reference>
          <svrl:text>Book <xsl:value-of select="@id"/> is older than 2020: <xsl:value-of select="title"/></svrl:text>
        </svrl:failed-assert>
      </xsl:otherwise>
    </xsl:choose>
    <xsl:apply-templates select="*" mode="M0"/>
  </xsl:template>
  <xsl:template match="text()" priority="-1" mode="M0"/>
  <xsl:template match="@*|node()" priority="-2" mode="M0"><xsl:apply-templates select="*" mode="M0"/></xsl:template>
</xsl:stylesheet>
