<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:svrl="http://purl.oclc.org/dsdl/svrl" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:sch="http://purl.oclc.org/dsdl/schematron" exclude-result-prefixes="xs">
  <xsl:output method="xml" indent="yes" omit-xml-declaration="no" standalone="yes"/>
  <xsl:template match="/">
    <svrl:schematron-output title="Catalog checks (abstract patterns)" schemaVersion="">
      <xsl:comment> phase: #ALL </xsl:comment>
      <svrl:ns-prefix-in-attribute-values uri="http://www.w3.org/2001/XMLSchema" prefix="xs"/>
      <svrl:active-pattern document="books.xml" id="required-children-book" name="required-children-book"/>
      <xsl:apply-templates select="/" mode="M1"/>
      <svrl:active-pattern document="books.xml" id="required-children-price" name="required-children-price"/>
      <xsl:apply-templates select="/" mode="M2"/>
    </svrl:schematron-output>
  </xsl:template>
  <xsl:template match="book" priority="1000" mode="M1">
    <xsl:variable name="required" select="('title', 'author', 'isbn')"/>
    <svrl:fired-rule context="book"/>
    <xsl:for-each select="$required[not(current()/*[local-name() = current()])]">
      <svrl:failed-assert test="every $n in $required satisfies *[local-name() = $n]">
        <xsl:attribute name="location">/catalog[1]/book[<xsl:value-of select="1"/>]</xsl:attribute>
        <svrl:diagnostic-reference diagnostic="missing">
Missing: <xsl:value-of select="."/>
</svrl:diagnostic-reference>
        <svrl:text>
            A book must have <xsl:value-of select="."/>.
        </svrl:text>
      </svrl:failed-assert>
    </xsl:for-each>
    <xsl:apply-templates select="*" mode="M1"/>
  </xsl:template>
  <xsl:template match="text()" priority="-1" mode="M1"/>
  <xsl:template match="@*|node()" priority="-2" mode="M1"><xsl:apply-templates select="*" mode="M1"/></xsl:template>
  <xsl:template match="price" priority="1000" mode="M2">
    <svrl:fired-rule context="price" role="money"/>
    <xsl:if test="not(@cur = ('USD', 'EUR'))">
      <svrl:failed-assert test="@cur = ('USD', 'EUR')" role="warn" flag="currency">
        <xsl:attribute name="location" select="concat('/catalog[1]/book[', count(../preceding-sibling::book) + 1, ']/price[1]')"/>
        <svrl:text>Currency <xsl:value-of select="@cur"/> not supported; value <xsl:value-of select="."/> (<xsl:value-of select="../title"/>).</svrl:text>
      </svrl:failed-assert>
    </xsl:if>
    <xsl:if test=". castable as xs:decimal and xs:decimal(.) lt 1">
      <svrl:successful-report test=". &lt; 1"><xsl:attribute name="location">price</xsl:attribute><svrl:text>Cheap: <xsl:value-of select="."/></svrl:text></svrl:successful-report>
    </xsl:if>
  </xsl:template>
  <xsl:template match="text()" priority="-1" mode="M2"/>
  <xsl:template match="@*|node()" priority="-2" mode="M2"><xsl:apply-templates select="*" mode="M2"/></xsl:template>
</xsl:stylesheet>
