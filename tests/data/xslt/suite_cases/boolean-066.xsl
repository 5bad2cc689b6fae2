<?xml version="1.0" encoding="ISO-8859-1"?>
<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="2.0">
<!-- PURPOSE: Test of "<=" and ">=" operators -->
<xsl:template match="/">
<out>
  <xsl:variable name="set1" select="/dummy/set1/value"/>
  <xsl:variable name="set2" select="/dummy/set2/value"/>
  <a result="{$set1 &gt; $set2}"/>
  <b result="{$set2 &gt; $set1}"/>
</out>
</xsl:template>
</xsl:stylesheet>
