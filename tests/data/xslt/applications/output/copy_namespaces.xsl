<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
  xmlns="http://www.w3.org/1999/xhtml" xmlns:html="http://www.w3.org/1999/xhtml" xmlns:tei="http://www.tei-c.org/ns/1.0"
  exclude-result-prefixes="tei">
<xsl:output method="xml" omit-xml-declaration="yes"/>
<xsl:template match="/"><html><body><xsl:apply-templates select="//tei:p"/><xsl:for-each select="//*:span"><xsl:copy/><xsl:copy copy-namespaces="false"/></xsl:for-each><xsl:copy-of select="//tei:p" copy-namespaces="no"/><xsl:copy-of select="/*/*:span" copy-namespaces="no"/></body></html></xsl:template>
<xsl:template match="tei:p"><p><xsl:apply-templates/></p></xsl:template>
<xsl:template match="*:span"><xsl:copy copy-namespaces="no"><xsl:apply-templates/></xsl:copy></xsl:template>
</xsl:stylesheet>
